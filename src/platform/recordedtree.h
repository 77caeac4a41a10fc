#ifndef RECORDEDTREE_H
#define RECORDEDTREE_H

// Files of a system tree (/proc and /sys) read through one function, so
// that the readers of the processor values work the same on the running
// system and on a tree recorded into a folder.

#include <functional>
#include <string>

namespace ZuTree {

// reader(path, contents) reads the whole file at path, relative to the
// tree's root and without a leading slash ("proc/self/cgroup",
// "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"), into contents.
// False when there is no such file or it cannot be read.
typedef std::function<bool(const std::string &strPath, std::string &strContents)> Reader;

// A reader of the files below strRoot: "/" for the running system, or a
// folder holding a recorded tree (its proc/ and sys/ folders).
Reader fromRoot(const std::string &strRoot);

// The leading number of strText (after blanks), as a long long; false when
// there is none or it overflows. The rest of the text is not looked at.
bool leadingInteger(const std::string &strText, long long &nValue);

} // namespace ZuTree

#endif // RECORDEDTREE_H
