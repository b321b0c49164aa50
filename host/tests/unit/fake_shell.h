/*
 * Stands in for the window system, the operating-system services and the game catalogue, so that
 * bridge and command code can run in a test without a desktop. Calls leave their traces in public
 * fields that the test reads back. A page message enters through the handler given to on_message,
 * which must be set before send, invoke or invoke_later, and the answer returns through a
 * callback. Work meant for the window thread goes through post() into a queue, which pump_until()
 * drains on the calling thread.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bridge.h"
#include "commands/command.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace velmora::testing {

// A window system without windows. The test's thread is the window thread:
// posted tasks run when the test pumps.
class FakeShell : public shell::Shell {
 public:
  struct Window {
    shell::WindowDef def;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    int shows = 0;
    int focuses = 0;
    int restores = 0;
  };

  // The transparent comparator lets find and contains take a string_view without building a
  // std::string.
  std::map<std::string, Window, std::less<>> windows;
  std::vector<std::string> closed;  // labels, in order
  std::vector<std::pair<std::string, nlohmann::json>> events;
  // Stays in force until the test clears it; a refused creation leaves windows and created as they
  // were.
  std::optional<std::string> refuse_create;  // error text of the next creations
  int created = 0;
  bool ended = false;  // the last window closed

  std::optional<std::string> create_window(const shell::WindowDef& def) override {
    if (refuse_create) {
      return refuse_create;
    }
    // A duplicate label throws instead of returning an error text, so it can't pass for a refusal
    // or overwrite the first window's counters.
    if (windows.contains(def.label)) {
      throw std::logic_error("label in use: " + def.label);
    }
    // Values follow the field order of Window: visible and maximized come from the definition, the
    // rest start at false or 0. A field inserted in the middle of Window would shift them.
    windows[def.label] = Window{def, def.visible, false, def.maximized, false, 0, 0, 0};
    ++created;
    return std::nullopt;
  }
  bool has_window(std::string_view label) const override { return windows.contains(label); }
  void show(std::string_view label) override {
    if (auto* w = find(label)) {
      w->visible = true;
      ++w->shows;
    }
  }
  void hide(std::string_view label) override {
    if (auto* w = find(label)) {
      w->visible = false;
    }
  }
  void focus(std::string_view label) override {
    if (auto* w = find(label)) {
      ++w->focuses;
    }
  }
  void restore(std::string_view label) override {
    if (auto* w = find(label)) {
      w->minimized = false;
      ++w->restores;
    }
  }
  void maximize(std::string_view label) override {
    if (auto* w = find(label)) {
      w->maximized = true;
    }
  }
  void close(std::string_view label) override {
    // An unknown or already closed label is ignored, so closing twice records the label once.
    if (const auto it = windows.find(label); it != windows.end()) {
      // Copied before the erase, because label may be a view into the key that is about to go.
      closed.emplace_back(label);
      windows.erase(it);
      ended = windows.empty();
    }
  }
  void set_fullscreen(std::string_view label, bool on) override {
    if (auto* w = find(label)) {
      w->fullscreen = on;
    }
  }
  void to_other_monitor(std::string_view label) override {
    if (windows.contains(label)) {
      sent_to_other_monitor.emplace_back(label);
    }
  }
  std::vector<std::string> sent_to_other_monitor;
  bool is_fullscreen(std::string_view label) const override {
    const auto it = windows.find(label);
    return it != windows.end() && it->second.fullscreen;
  }
  void on_message(std::function<void(shell::PageMessage)> handler) override {
    handler_ = std::move(handler);
  }
  void run() override {
    // The default timeout applies here too, so run() also returns after ten seconds with no task
    // to run; ended tells the two cases apart.
    pump_until([this] { return ended; });
  }
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    // Notified once the lock is released, so the woken pump doesn't run straight into a held
    // mutex.
    wake_.notify_all();
  }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    events.emplace_back(event, payload);
  }

  // Runs posted tasks until `done` holds; false after `timeout`.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        // The predicate is checked even when the deadline has passed, so a task already queued is
        // still taken. A timeout of 0 therefore drains the queue and then returns false, which
        // send() uses.
        if (!wake_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
          return false;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs with the mutex released, since a task may call post() and would otherwise block on
      // the lock held here.
      task();
    }
    return true;
  }

  // Sends a raw bridge message from window `label`; the reply once it came.
  std::optional<nlohmann::json> send(const std::string& label, const std::string& text) {
    // Shared with the callback rather than captured by reference: after a timeout send() has
    // returned, and a late answer must still find live memory.
    auto reply = std::make_shared<std::optional<std::string>>();
    auto count = std::make_shared<int>(0);
    handler_(shell::PageMessage{label, text, [reply, count](std::string answer) {
                                  *reply = std::move(answer);
                                  ++*count;
                                }});
    // An answer by itself doesn't wake the pump. The condition is asked again after a task has
    // run, so the reply has to come from the handler itself or from a posted task.
    if (!pump_until([&] { return reply->has_value(); })) {
      return std::nullopt;
    }
    // Let any stray second answer show up.
    pump_until([] { return false; }, std::chrono::milliseconds(0));
    if (*count != 1) {
      throw std::logic_error("answered " + std::to_string(*count) + " times");
    }
    return nlohmann::json::parse(**reply);
  }

  // A reply that comes on another thread.
  struct LateReply {
    std::mutex mutex;
    std::optional<std::string> text;
    std::optional<std::string> get() {
      std::lock_guard lock(mutex);
      return text;
    }
  };
  // invoke without waiting for the answer (the test goes on as the window
  // thread, e.g. closing every window meanwhile).
  std::shared_ptr<LateReply> invoke_later(const std::string& label, const std::string& name,
                                          const nlohmann::json& args = nullptr) {
    // The callback holds a share, so an answer has somewhere to go even if the test has dropped
    // its pointer.
    auto reply = std::make_shared<LateReply>();
    handler_(shell::PageMessage{
        label, nlohmann::json{{"t", "invoke"}, {"name", name}, {"args", args}}.dump(),
        [reply](std::string answer) {
          std::lock_guard lock(reply->mutex);
          reply->text = std::move(answer);
        }});
    return reply;
  }

  // invoke(name, args) as the page's bridge sends it.
  std::optional<nlohmann::json> invoke(const std::string& label, const std::string& name,
                                       const nlohmann::json& args = nullptr) {
    // With args left out, the message carries "args":null rather than lacking the field.
    return send(label, nlohmann::json{{"t", "invoke"}, {"name", name}, {"args", args}}.dump());
  }

 private:
  Window* find(std::string_view label) {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : &it->second;
  }

  std::function<void(shell::PageMessage)> handler_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
};

// Operating-system services that record what they were asked.
class FakePlatform : public shell::Platform {
 public:
  shell::SaveChoice choice;  // what the "user" picks
  std::vector<shell::SaveRequest> save_requests;
  std::vector<std::string> opened;
  std::optional<std::string> open_error;
  std::string name = "SALA-1";
  std::optional<shell::OsVersion> version = shell::OsVersion{"Windows 10 Pro", "23H2", "22631"};

  shell::SaveChoice ask_save(const shell::SaveRequest& request) override {
    // Lets calls from several threads record in turn; the test reads the public fields without
    // this lock, so it should do so after those calls are over.
    std::lock_guard lock(mutex_);
    save_requests.push_back(request);
    return choice;
  }
  std::optional<std::string> open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    opened.push_back(url);
    // The URL is recorded even when an error is handed back.
    return open_error;
  }
  std::string computer_name() override { return name; }
  std::optional<shell::OsVersion> os_version() override { return version; }

 private:
  std::mutex mutex_;
};

// A catalogue and window definitions of the test's own, for running the
// window commands without the app's.
class FakeWindows : public commands::Windows {
 public:
  std::vector<commands::Game> games;

  std::optional<commands::Game> find_game(std::string_view id) const override {
    for (const auto& game : games) {
      if (game.id == id) {
        return game;
      }
    }
    return std::nullopt;
  }
  shell::WindowDef panel_window(const commands::Game& game) const override {
    return def(std::string(game.id) + "/panel", game);
  }
  shell::WindowDef broadcast_window(const commands::Game& game) const override {
    return def(std::string(game.id) + "/tv", game);
  }
  std::string_view splash_label() const override { return "start"; }
  std::string_view main_label() const override { return "home"; }

 private:
  static shell::WindowDef def(std::string label, const commands::Game& game) {
    shell::WindowDef d;
    // Built before label is moved from, after which its content is unspecified. A game with id zbl
    // gets the label zbl/panel and the page zbl/panel.html.
    d.page = label + ".html";
    d.label = std::move(label);
    d.title = std::string(game.name);
    return d;
  }
};

// Reply helpers: {"ok":true,"value":...} / {"ok":false,"error":"..."}.
inline std::string error_of(const std::optional<nlohmann::json>& reply) {
  // A missing reply, such as after a timeout, gives the same text as a success, so comparing with
  // an expected error fails in both cases.
  if (!reply || reply->at("ok").get<bool>()) {
    return "<no error>";
  }
  return reply->at("error").get<std::string>();
}
inline bool ok_with(const std::optional<nlohmann::json>& reply, const nlohmann::json& value) {
  // The value is looked up after ok has proved true, so an error reply without that key gives
  // false instead of the exception at() would throw.
  return reply && reply->at("ok").get<bool>() && reply->at("value") == value;
}

}  // namespace velmora::testing
