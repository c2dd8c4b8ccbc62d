// Profile source of the executable sudoku.
#include "console/profile.h"

namespace sudoku {
const Profile kBuildProfile = Profile::first;
}
