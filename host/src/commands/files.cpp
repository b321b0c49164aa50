/*
 * Saves text from a page to a file the user picks. The handler builds a dialog request from the
 * suggested name, asks the platform for a path, then writes the contents there. The path goes back
 * as the answer; a cancelled dialog counts as success with a null value, so a page can tell the
 * two apart.
 */
#include "commands/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velmora::commands {

namespace {

std::string system_reason(int error) {
  return std::strerror(error);
}

bool usable_extension(std::string_view ext) {
  if (ext.empty()) {
    return false;
  }
  for (const unsigned char c : ext) {
    // Glob characters would turn the filter's pattern into something else.
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '*' || c == '?' || c == '[' ||
        c == ']') {
      return false;
    }
  }
  return true;
}

Outcome save_text_file(const Call& call) {
  const auto request = save_request_for(call.text("name"));
  const auto choice = call.services.platform.ask_save(request);
  switch (choice.kind) {
    case shell::SaveChoice::Kind::kCancelled:
      return Outcome::success();
    case shell::SaveChoice::Kind::kInvalid:
      return Outcome::failure(std::string(kInvalidPath) + choice.reason);
    case shell::SaveChoice::Kind::kChosen:
      break;
  }
  if (auto error = write_text_file(choice.path, call.text("contents"))) {
    return Outcome::failure(std::string(kCouldNotSave) + *error);
  }
  return Outcome::success(choice.path);
}

// The dispatcher enforces these limits before the handler runs; 256 << 20 is 268,435,456 bytes.
constexpr std::array kSaveParams = {
    Param{"name", 255},  // a file name is at most 255 bytes
    Param{"contents", std::size_t{256} << 20},
};

const std::array kCommands = {
    Command{"save_text_file", Run::kTask, kSaveParams, save_text_file},
};

}  // namespace

// Keeps only what follows the last slash or backslash: "a/b.tar.gz" suggests "b.tar.gz" with the
// filter "gz". With no dot, or nothing after the last one, the filter stays unset.
shell::SaveRequest save_request_for(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  shell::SaveRequest request;
  request.title = kSaveTitle;
  request.name = name;
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && usable_extension(name.substr(dot + 1))) {
    request.filter = std::string(name.substr(dot + 1));
  }
  return request;
}

std::optional<std::string> write_text_file(const std::string& path, std::string_view contents) {
  // c_str() would end at an embedded NUL and open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) {
    return system_reason(ENOENT);
  }
  // Binary mode: the bytes go out unchanged, line ends included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    return system_reason(errno);
  }
  if (std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size()) {
    return system_reason(errno);
  }
  // Buffered bytes may only reach the disk at close, so its result counts as part of the write.
  // release() keeps the deleter from closing the file a second time.
  if (std::fclose(file.release()) != 0) {
    return system_reason(errno);
  }
  return std::nullopt;
}

std::span<const Command> file_commands() {
  return kCommands;
}

}  // namespace velmora::commands
