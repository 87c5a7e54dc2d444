// Fetching a catalog skill from its GitHub repository. The id
// owner/repository/.../skill names the repository and the skill; the tree
// of branch "main", else "master", gives the SKILL.md whose folder is named
// exactly like the skill (the shortest such path), else the repository's
// root SKILL.md. Up to 100 other paths below that folder follow one after
// another, each announced first with "discover-download-progress"
// {current, id, total}; one that cannot be fetched or is not UTF-8 text is
// left out silently. One client serves every request of a call; the requests
// run strictly one after another, and between them the call holds no thread.
#pragma once

#include <memory>
#include <string_view>

#include "skills/app_handle.h"
#include "skills/catalog_records.h"
#include "skills/continuation.h"
#include "skills/result.h"

namespace corvantis {

inline constexpr std::size_t kMaxCompanionFiles = 100;
inline constexpr std::string_view kDownloadProgressEvent = "discover-download-progress";

// Hands the skill to `done`, once; what follows each request runs through
// `resume`. Errors: "id inválido: {id}" (at once, without a request);
// "SKILL.md de \"{skill}\" não encontrada em {owner}/{repository}"; the error
// of downloading the chosen SKILL.md, unchanged; "conteúdo inválido: {error}"
// when it is not UTF-8.
void fetch_skill_md(std::shared_ptr<const AppHandle> app, std::string_view id, Resume resume, Then<SkillMd> done);

}  // namespace corvantis
