import { useLocation } from "react-router";

const PREFIX = "/skills/";

/**
 * The id of the skill open at "/skills/:id", decoded exactly once from the
 * raw path (the router's own parameter turns a literal "%2F" in an id into a
 * slash); "" on any other route or when the encoding is malformed.
 */
export function skillIdFromPath(pathname: string): string {
  if (!pathname.startsWith(PREFIX)) return "";
  const encoded = pathname.slice(PREFIX.length);
  if (encoded === "" || encoded.includes("/")) return "";
  try {
    return decodeURIComponent(encoded);
  } catch {
    return "";
  }
}

export function useRouteSkillId(): string {
  return skillIdFromPath(useLocation().pathname);
}

/** The route of a skill: its id as one URI component. */
export function skillRoute(id: string): string {
  return PREFIX + encodeURIComponent(id);
}
