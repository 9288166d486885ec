#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The names the recording side gives on disk, and the one reader of them: a recording session's
// folder, the segment files in it and the marks written into it. A name is taken only as it is
// written here. Anything else in a folder of recordings was not made by the recorder: whoever
// meets it leaves it alone, and takes none of its meaning (a number, an id, a mark) from it.
namespace tarnwick::audio::recorder {

// A recording session's folder is named by the id the dictation makes for it: a random version-4
// UUID in hyphenated lower case (crypto::random_uuid_v4).
bool is_session_id(std::string_view name);

// The highest segment number the recorder gives: as many 120-second segments are years of sound,
// and every number fits the six digits of its file name.
inline constexpr int32_t MAX_SEGMENT_INDEX = 999'999;
// How many unfinished files of one number the recorder sets aside: ".wav.failed", then
// ".wav.failed-2" up to ".wav.failed-<this>".
inline constexpr int MAX_SET_ASIDE_NAMES = 1000;

// "segment-000042.wav": the name the recorder gives the segment of that number.
// REQUIRES: 0 <= index <= MAX_SEGMENT_INDEX.
std::string segment_file_name(int32_t index);
// The same number without its leading zeros ("segment-42.wav"): the name a repaired file takes
// when an entry that is no segment holds the first one.
std::string plain_segment_file_name(int32_t index);

// The number of a segment file's name: "segment-", a number from 0 to MAX_SEGMENT_INDEX written as
// one of the two names above (digits only: no sign, no other zeros), then ".wav", ".wav.partial",
// ".wav.failed" or ".wav.failed-<n>" with n from 2 to MAX_SET_ASIDE_NAMES (no leading zero). None
// for any other name.
std::optional<int32_t> segment_number(std::string_view name);
// Whether `name`, a segment's name, is that of one whose header the writer never finished.
bool is_unfinished_segment_name(std::string_view name);

// The marks a session folder may hold, each an empty file. The text-stored mark says that the
// dictation's final text was stored, or that it was deleted or cancelled: its audio is done with
// and never taken up again. Each take-up mark records one time the recording was taken up anew
// after its row was lost with a history set aside (".taken-up-1" up to MAX_TAKE_UPS): the bound on
// how often one recording is sent again.
inline constexpr std::string_view TEXT_STORED_MARK = ".text-stored";
inline constexpr int MAX_TAKE_UPS = 3;
// ".taken-up-<n>". REQUIRES: 1 <= n <= MAX_TAKE_UPS.
std::string take_up_mark(int n);
// Whether `name` is one of the marks' names.
bool is_mark_name(std::string_view name);

// Whether `path` is a mark as written into a session folder: an empty plain file. A folder, a link
// (whatever it leads to, or nothing), a file with content or anything else under a mark's name is
// no mark. Links are not followed. Blocks on the disk.
bool is_mark(const std::filesystem::path& path);

}  // namespace tarnwick::audio::recorder
