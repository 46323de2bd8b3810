#pragma once

#include <QString>
#include <QStringView>

namespace vesk::test {

// Folders of the build this test program belongs to. They are compiled into
// one generated object only: as compile definitions they would make every
// object of a test differ from one clone to the next, and miss the cache.
[[nodiscard]] QString buildFolder();
[[nodiscard]] QString buildSourceFolder();
// bin/, where the program, libapp.so and the voice codec are built.
[[nodiscard]] QString buildProgramFolder();
[[nodiscard]] QString buildQmlFolder();
// The build's artifacts/<area>: screenshots and files kept for a look.
[[nodiscard]] QString buildArtifactFolder(QStringView area);
// The file a target of the build makes (a program, a fixture library);
// empty for a target not listed in test_build_paths.cpp.in.
[[nodiscard]] QString builtTargetFile(QStringView target);

#ifdef VESK_ARTIFACT_AREA
// This test program's own artifacts folder.
[[nodiscard]] inline QString artifactFolder()
{
    return buildArtifactFolder(QStringLiteral(VESK_ARTIFACT_AREA));
}
#endif

} // namespace vesk::test
