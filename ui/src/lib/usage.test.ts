import { USAGE_KEY, recordSkillOpen } from "./usage";

describe("recordSkillOpen", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it("counts openings per skill and keeps the other entries", () => {
    localStorage.setItem(USAGE_KEY, JSON.stringify({ other: { opens: 4, lastOpened: 1 } }));
    expect(recordSkillOpen("/a/SKILL.md", 1000)).toEqual({ opens: 1, lastOpened: 1000 });
    expect(recordSkillOpen("/a/SKILL.md", 2000)).toEqual({ opens: 2, lastOpened: 2000 });
    expect(JSON.parse(localStorage.getItem(USAGE_KEY)!)).toEqual({
      other: { opens: 4, lastOpened: 1 },
      "/a/SKILL.md": { opens: 2, lastOpened: 2000 },
    });
  });

  it("reports a first opening and stores nothing when the stored text is not JSON", () => {
    localStorage.setItem(USAGE_KEY, "{not json");
    expect(recordSkillOpen("x", 5)).toEqual({ opens: 1, lastOpened: 5 });
    expect(localStorage.getItem(USAGE_KEY)).toBe("{not json");
  });

  it.each([
    ["reading", "getItem"],
    ["writing", "setItem"],
  ] as const)("reports every opening as the first when %s storage fails", (_what, method) => {
    localStorage.setItem(USAGE_KEY, JSON.stringify({ x: { opens: 7, lastOpened: 1 } }));
    vi.spyOn(Storage.prototype, method).mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    expect(recordSkillOpen("x", 9)).toEqual({ opens: 1, lastOpened: 9 });
    expect(recordSkillOpen("x", 10)).toEqual({ opens: 1, lastOpened: 10 });
  });
});
