#pragma once

#include <string>

// Where the drive history lies, and the checks that keep it the user's own.
namespace quarvelin {

// "$XDG_STATE_HOME/quarvelin", else "$HOME/.local/state/quarvelin" (the home from the password
// database when HOME is unset); empty when neither is known.
std::string DefaultHistoryFolder();

// Makes the folder where it is missing (with its missing parents, mode 0700) and checks that it is
// a folder of this user that no one else may enter, not a symbolic link. Empty when it is, else why not.
std::string PreparePrivateFolder(const std::string& folder);

// Empty when nothing is at the path or it is a plain file of this user that no one else may write;
// else why it is refused (a symbolic link, another user's file, a hard link, a folder...).
std::string CheckOwnFile(const std::string& path);

}  // namespace quarvelin
