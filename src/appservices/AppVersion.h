#pragma once

/// The program's version, which the windows show.
namespace AppVersion {

// Version 2.5.0, non-release 104, stage 0. Only the major and minor numbers are shown.
inline constexpr int MajorVersion = 2;
inline constexpr int MinorVersion = 5;
inline constexpr int BugVersion = 0;
inline constexpr int NonReleaseVersion = 104;
inline constexpr int StageCode = 0;

}  // namespace AppVersion
