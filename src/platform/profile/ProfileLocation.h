// Where a program's record lives: beside its executable, or in the user's settings folder. Decided
// by looking only; nothing is written, and no folder made, until a save.
#pragma once

#include <cstdint>
#include <string>

namespace tobarin {

// A file beside the executable larger than this is no record of the program's: it is never read,
// copied or replaced.
inline constexpr std::int64_t kLargestRecordFile = 4 << 20;

struct RecordPlace {
    std::string readFrom;   // the file the reads go to
    std::string saveTo;     // the file a save replaces or creates
    std::string startFrom;  // when saveTo does not exist yet: the file its first save starts from
    bool besideTooLarge = false;
};

// beside: the file beside the executable; user: the same name in the user's settings folder (empty
// when there is none); installed: the executable lies where programs are installed.
//   - Beside the executable, when a save can replace or create the file there and the program is
//     not installed (a copied game folder keeps its record).
//   - Otherwise the user's file, once there is one.
//   - Otherwise, where the user's folder takes a new file: reads come from the file beside the
//     executable where it can be read, and the first save starts from it, so the record moves
//     with its values.
//   - Where no save can succeed, saves go beside the executable (the user's file when installed)
//     and fail there.
RecordPlace ChooseRecordPlace(const std::string& beside, const std::string& user, bool installed);

}  // namespace tobarin
