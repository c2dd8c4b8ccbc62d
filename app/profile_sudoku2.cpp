// Profile source of the executable sudoku2.
#include "console/profile.h"

namespace sudoku {
const Profile kBuildProfile = Profile::second;
}
