import { useRouteSkillId } from "../../app/routeSkillId";
import { useAppStore } from "../../store";

// Placeholder until the detail screen is built: names the open skill.
export function SkillDetail() {
  const id = useRouteSkillId();
  const skill = useAppStore((s) => s.skills.find((k) => k.id === id));
  return (
    <section className="glass-panel flex min-w-0 flex-1 flex-col p-6" data-testid="skill-detail">
      {skill && (
        <>
          <h1 className="text-[21px] font-semibold tracking-tight text-white">{skill.name}</h1>
          <p className="mt-1 text-[13px] text-[var(--text-secondary)]">{skill.description}</p>
        </>
      )}
    </section>
  );
}
