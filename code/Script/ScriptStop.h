#pragma once

namespace korvane::script
{

/*! Asks every script running now or later, on any thread, to stop at its next look at its limits,
 * which comes within a few thousand instructions or charged steps: the program is ending and must
 * not wait for a script. Only stores a lock-free flag, so a signal handler may call it; false lifts
 * the request again.
 */
void requestScriptStop(bool requested = true);

bool scriptStopRequested();

}
