import { SkillDetail } from "../screens/detail/SkillDetail";
import { SkillList } from "../screens/list/SkillList";

/** The list on the left and the open skill filling the rest. */
export function SkillsPage() {
  return (
    <div className="flex min-h-0 min-w-0 flex-1 gap-[10px]">
      <SkillList />
      <SkillDetail />
    </div>
  );
}
