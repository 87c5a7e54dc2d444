// Fetching a catalog skill from its GitHub repository. The id
// owner/repository/.../skill names the repository and the skill; the tree
// of branch "main", else "master", gives the SKILL.md whose folder is named
// exactly like the skill (the shortest such path), else the repository's
// root SKILL.md. Up to 100 other paths below that folder follow one after
// another, each announced first with "discover-download-progress"
// {current, id, total}; one that cannot be fetched or is not UTF-8 text is
// left out silently. One client serves every request of a call.
#pragma once

#include <string_view>

#include "skills/app_handle.h"
#include "skills/catalog_records.h"
#include "skills/result.h"

namespace corvantis {

inline constexpr std::size_t kMaxCompanionFiles = 100;
inline constexpr std::string_view kDownloadProgressEvent = "discover-download-progress";

// Errors: "id inválido: {id}"; "SKILL.md de \"{skill}\" não encontrada em
// {owner}/{repository}"; the error of downloading the chosen SKILL.md,
// unchanged; "conteúdo inválido: {error}" when it is not UTF-8.
Result<SkillMd> fetch_skill_md(const AppHandle& app, std::string_view id);

}  // namespace corvantis
