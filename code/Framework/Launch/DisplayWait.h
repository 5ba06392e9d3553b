#pragma once

#include <atomic>
#include <cstdint>

namespace palisar
{

/*! Shows the watcher of a terminate request (TerminateRequest) the thread that draws the running
 * application, by the counter korvane::d3d9::watchSystemCalls steps for it: odd while the thread is
 * inside a call into the display or the driver. A display that answers late holds that thread in
 * one call, and the main thread with it as soon as the main thread needs the device; both go on
 * once the display answers.
 */
void watchDisplayCalls(const std::atomic<uint32_t>* counter);

//! Stops showing the counter, when it is the one shown; before the counter goes.
void stopWatchingDisplayCalls(const std::atomic<uint32_t>* counter);

//! The shown counter's value; 0 (outside any call) when none is shown.
uint32_t displayCalls();

}
