/*
 * Offers a service's commands and a long-polled feed of its records. push() numbers each record
 * and keeps the latest ones; events() returns those after the caller's number, waiting a while if
 * there are none. Polls refresh heard_, and a watcher thread stops the service after too long a
 * silence. mutex_ guards this state but is not held during calls into the service.
 */
#include "mandos/panel_channel.h"

#include <iostream>

namespace velmora::mandos {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

PanelChannel::PanelChannel(const pages::PageStore& store, Limits limits)
    : limits_(limits),
      heard_(SteadyClock::now()),
      service_(store, [this](json record) { push(std::move(record)); }),
      watch_([this] { watch(); }) {}

// Closing first lets the watcher's loop end, so the join returns; the service is stopped once the
// watcher can no longer do so.
PanelChannel::~PanelChannel() {
  close();
  watch_.join();
  service_.stop();
}

void PanelChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void PanelChannel::push(json record) {
  {
    std::lock_guard lock(mutex_);
    records_.emplace_back(++seq_, std::move(record));
    // The oldest go first, so a poll that lags too far misses them.
    while (records_.size() > limits_.kept) {
      records_.pop_front();
    }
  }
  changed_.notify_all();
}

json PanelChannel::command(std::string_view body) {
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
      !request["cmd"].is_string()) {
    return {{"ok", false}, {"error", "Argumentos no válidos"}};
  }
  const auto& name = request["cmd"].get_ref<const std::string&>();
  // Nothing but the mandos commands: no other host command is reachable here.
  if (!Service::is_command(name)) {
    return {{"ok", false}, {"error", "Comando desconocido"}};
  }
  // Counts as a sign of life, so silence before the start does not stop the service.
  if (name == "mandos_start") {
    std::lock_guard lock(mutex_);
    heard_ = SteadyClock::now();
  }
  static const json kNoArguments = json::object();
  const auto args = request.find("args");
  auto result = service_.run(name, args == request.end() ? kNoArguments : *args);
  if (!result.ok) {
    return {{"ok", false}, {"error", result.error}};
  }
  return {{"ok", true}, {"value", result.value}};
}

// The caller must hold mutex_.
json PanelChannel::pick_locked(std::uint64_t after) const {
  json list = json::array();
  for (const auto& [seq, record] : records_) {
    if (seq > after) {
      list.push_back(record);
    }
  }
  return {{"seq", seq_}, {"events", std::move(list)}};
}

json PanelChannel::events(std::uint64_t after) {
  std::unique_lock lock(mutex_);
  heard_ = SteadyClock::now();
  // A poll from before a restart of the server (a larger number) or with
  // records waiting is answered at once; so is one past the few that may wait.
  if (after == seq_ && !closed_ && waiting_ < limits_.holding) {
    ++waiting_;
    changed_.wait_for(lock, limits_.hold, [&] { return closed_ || seq_ > after; });
    --waiting_;
    // Silence is counted from the end of the wait, not its beginning.
    heard_ = SteadyClock::now();
  }
  return pick_locked(after);
}

void PanelChannel::watch() {
  std::unique_lock lock(mutex_);
  while (!closed_) {
    changed_.wait_for(lock, std::chrono::seconds(1));
    if (closed_ || waiting_ > 0 || SteadyClock::now() - heard_ < limits_.gone) {
      continue;
    }
    // The service delivers records through push(), which takes mutex_; holding it across stop()
    // could deadlock.
    lock.unlock();
    if (service_.running()) {
      std::cerr << "velmora: mandos: el panel dejó de escuchar: mandos detenidos\n" << std::flush;
      service_.stop();
    }
    lock.lock();
    heard_ = SteadyClock::now();
  }
}

}  // namespace velmora::mandos
