// Installing a fetched catalog skill: a new folder named after the skill in
// the destination's canonical root. Everything is written, and synced, in a
// temporary sibling (".{folder}.tmp-{pid}") that one rename then puts in
// place, so the skill appears complete or not at all; on a failure the
// temporary folder is removed. Companion paths come from a remote
// repository and must stay inside the new folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "skills/app_handle.h"
#include "skills/catalog_records.h"
#include "skills/result.h"

namespace corvantis {

// `name` less every character but ASCII letters, digits, "-" and "_":
// "PDF Tools 2.0" gives "PDFTools20", "../../etc" gives "etc".
std::string install_folder_name(std::string_view name);

// Writes `content` as SKILL.md and each of `files` below the new folder (a
// later file of the same path replaces an earlier one, SKILL.md included) and
// returns the new SKILL.md's path as text. `dest` is a destination id (a
// label or "folder:{path}"). Errors, in the order checked: that of
// resolve_destination_root; "Nome inválido para pasta"; "destino
// indisponível: {error}"; "já existe em {path}"; "criar pasta: {error}";
// "gravar: {error}"; "caminho de asset inválido" (empty, absolute, a ".."
// component, a NUL byte, or a target that is not below the new folder; a
// backslash is an ordinary character and "a//b" names "a/b");
// "gravar arquivo: {error}"; "finalizar instalação: {error}".
Result<std::string> install_skill(const AppHandle& app, std::string_view dest, std::string_view name,
                                  std::string_view content, const std::vector<SkillAsset>& files);

}  // namespace corvantis
