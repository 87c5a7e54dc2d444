// A throw-away home whose Claude Code folder holds the skill pdf (a SKILL.md
// and scripts/run.sh) beside an empty Global folder: the usual start for a
// test of the file operations.
#pragma once

#include <filesystem>

#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis::testing {

struct PdfHome {
  TempHome home;
  FakeApp app{home.path()};
  std::filesystem::path claude = home.path() / ".claude/skills";
  std::filesystem::path global = home.path() / ".agents/skills";

  PdfHome() {
    home.write(".claude/skills/pdf/SKILL.md", "---\nname: pdf\n---\n");
    home.write(".claude/skills/pdf/scripts/run.sh", "#!/bin/sh\n");
    std::filesystem::create_directories(global);
  }
  std::filesystem::path pdf() const { return claude / "pdf/SKILL.md"; }
};

}  // namespace corvantis::testing
