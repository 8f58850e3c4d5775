#pragma once
// The family-B switch layer: what a family-B plug-in installs in the shared halftone library before
// its first job. Colour objects of engine kind 7 are the family's text-configured engine; every
// other kind is the lookup-table engine with the family's colour profile. Halftone objects are method 2 for a text-configured colour output,
// else the family's method-1 object; the engine top layer uses the library's band, page-reset and
// finishing calls.

namespace familyB {

void InstallLibrary();

}  // namespace familyB
