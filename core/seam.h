#pragma once
// Force-included into every source file above the platform seam (see the
// root CMakeLists.txt). It pulls in the standard headers first, then poisons
// the calls that would bypass platform/ and files/: opening files, reading
// the clock or the environment, running a shell, changing the working
// directory and ending the process. Use the platform:: and files layer
// operations instead; a compile error here means the seam was about to erode.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <list>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <queue>
#include <random>
#include <set>
#include <shared_mutex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>
#include <unistd.h>

#pragma GCC poison fopen freopen getenv secure_getenv system popen chdir time exit
