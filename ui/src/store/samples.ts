// The sample skills of demo mode: the page opened without the application
// shell, or inside it after a first scan that failed.

import type { ToolId, UiSkill } from "./types";

interface SampleRecord {
  name: string;
  description: string;
  version: string;
  tools: ToolId[];
  fileKb: number;
  ageDays: number;
  path: string;
}

const SAMPLE_RECORDS: SampleRecord[] = [
  { name: "web-research", description: "Pesquisa na web e resume as fontes encontradas com citações.", version: "1.2.0", tools: ["global", "claude"], fileKb: 11, ageDays: 8, path: "~/.agents/skills/web-research/SKILL.md" },
  { name: "code-review", description: "Revisa alterações de código apontando bugs, riscos e melhorias de qualidade.", version: "2.0.1", tools: ["global", "cursor"], fileKb: 9, ageDays: 2, path: "~/.agents/skills/code-review-quality/SKILL.md" },
  { name: "sql-query", description: "Escreve consultas SQL a partir de perguntas em linguagem natural.", version: "1.0.0", tools: ["global"], fileKb: 7, ageDays: 14, path: "~/.agents/skills/sql-query/SKILL.md" },
  { name: "pdf-extract", description: "Extrai texto e tabelas de arquivos PDF.", version: "", tools: ["global"], fileKb: 6, ageDays: 30, path: "~/.agents/skills/pdf-extract/SKILL.md" },
  { name: "calendar", description: "Consulta e organiza compromissos na agenda.", version: "1.1.0", tools: ["global"], fileKb: 8, ageDays: 5, path: "~/.agents/skills/calendar/SKILL.md" },
  { name: "deploy", description: "Publica a aplicação em produção seguindo o checklist de deploy.", version: "3.2.0", tools: ["global", "codex"], fileKb: 10, ageDays: 1, path: "~/.agents/skills/deploy-pipeline/SKILL.md" },
  { name: "browser-automation", description: "Automatiza tarefas no navegador, como preencher formulários e clicar em páginas.", version: "1.4.0", tools: ["openclaw", "global"], fileKb: 12, ageDays: 3, path: "~/.openclaw/plugin-skills/browser-automation/SKILL.md" },
  { name: "gh-issues", description: "Lista, cria e comenta issues do GitHub.", version: "0.9.0", tools: ["openclaw"], fileKb: 5, ageDays: 21, path: "~/.openclaw/plugin-skills/gh-issues/SKILL.md" },
  { name: "typescript-review", description: "Revisa código TypeScript e React com foco em tipos e boas práticas.", version: "1.3.0", tools: ["global", "cursor"], fileKb: 13, ageDays: 6, path: "~/.agents/skills/typescript-react-reviewer/SKILL.md" },
  { name: "sql-optim", description: "Otimiza consultas SQL lentas analisando planos de execução e índices.", version: "", tools: ["global"], fileKb: 6, ageDays: 45, path: "~/.agents/skills/sql-optim/SKILL.md" },
  { name: "error-triage", description: "Agrupa e prioriza erros reportados pelo monitoramento da aplicação.", version: "1.0.2", tools: ["global"], fileKb: 7, ageDays: 11, path: "~/.agents/skills/error-triage/SKILL.md" },
  { name: "logging", description: "Aplica boas práticas de logging estruturado ao código.", version: "1.0.0", tools: ["global"], fileKb: 5, ageDays: 60, path: "~/.agents/skills/logging-best-practices/SKILL.md" },
  { name: "email-draft", description: "Redige rascunhos de e-mail no tom certo para cada destinatário.", version: "", tools: ["global"], fileKb: 4, ageDays: 9, path: "~/.agents/skills/email-draft/SKILL.md" },
  { name: "jtbd-analyzer", description: "Analisa entrevistas com clientes pelo método Jobs to Be Done.", version: "2.1.0", tools: ["global"], fileKb: 12, ageDays: 18, path: "~/.agents/skills/jtbd-analyzer/SKILL.md" },
  { name: "mvp", description: "Define o escopo mínimo de um produto para validar uma hipótese.", version: "1.0.0", tools: ["global"], fileKb: 10, ageDays: 33, path: "~/.agents/skills/mvp/SKILL.md" },
  { name: "competitor-scan", description: "Levanta concorrentes e compara seus recursos e preços.", version: "", tools: ["global"], fileKb: 8, ageDays: 52, path: "~/.agents/skills/competitor-scan/SKILL.md" },
  { name: "tmux", description: "Gerencia sessões, janelas e painéis do tmux.", version: "1.0.0", tools: ["openclaw"], fileKb: 8, ageDays: 75, path: "~/.openclaw/plugin-skills/tmux/SKILL.md" },
  { name: "diagram-maker", description: "Gera diagramas de arquitetura e fluxos a partir de descrições em texto.", version: "1.1.0", tools: ["openclaw"], fileKb: 6, ageDays: 88, path: "~/.openclaw/plugin-skills/diagram-maker/SKILL.md" },
  { name: "weather", description: "Consulta a previsão do tempo para uma cidade.", version: "0.3.0", tools: ["openclaw"], fileKb: 3, ageDays: 120, path: "~/.openclaw/plugin-skills/weather/SKILL.md" },
  { name: "meme-maker", description: "Cria memes a partir de modelos populares e de uma legenda.", version: "", tools: ["openclaw"], fileKb: 6, ageDays: 150, path: "~/.openclaw/plugin-skills/meme-maker/SKILL.md" },
  { name: "spike", description: "Conduz um spike técnico curto para reduzir a incerteza de uma tarefa.", version: "1.0.0", tools: ["claude"], fileKb: 6, ageDays: 7, path: "~/.claude/skills/spike/SKILL.md" },
  { name: "cursor-rules", description: "Escreve regras de projeto para o Cursor seguirem o estilo do código.", version: "", tools: ["cursor"], fileKb: 4, ageDays: 26, path: "~/.cursor/skills/cursor-rules/SKILL.md" },
];

const SAMPLE_EPOCH_MS = Date.parse("2026-09-08T12:00:00Z");
const DAY_MS = 86_400_000;

function sampleContent(r: SampleRecord): string {
  const lines = [
    "---",
    `name: ${r.name}`,
    `description: ${r.description}`,
    ...(r.version === "" ? [] : [`version: ${r.version}`]),
    "---",
    "",
    `# ${r.name}`,
    "",
    r.description,
    "",
    "## Quando usar",
    "- (demo) Este é um corpo de exemplo para o dataset demo do Corvantis.",
    "- No app real, este texto vem direto do SKILL.md no disco via `read_skill`.",
    "",
    "## Passos",
    "1. (demo) Passo ilustrativo.",
    "2. (demo) Outro passo ilustrativo.",
  ];
  return lines.map((line) => `${line}\n`).join("");
}

function sampleSkill(r: SampleRecord): UiSkill {
  return {
    id: `demo:${r.name}`,
    name: r.name,
    description: r.description,
    version: r.version,
    tools: [...r.tools],
    path: r.path,
    mtimeMs: SAMPLE_EPOCH_MS - r.ageDays * DAY_MS,
    sizeBytes: r.fileKb * 1024,
    content: sampleContent(r),
    demo: true,
  };
}

/** The 22 sample skills, in list order; the same objects every time. */
export const SAMPLE_SKILLS: readonly UiSkill[] = Object.freeze(SAMPLE_RECORDS.map(sampleSkill));
