#pragma once

namespace korvane::xaudio2
{

// Calls of the layer that a test can make fail once, to reach the driver's failure paths
// (a real device fails them when no audio hardware or driver is there).
enum class FailurePoint
{
	CreateInstance,
	Initialize,
	CreateMasteringVoice,
	CreateSourceVoice
};

// The next call at that point fails; the switch then turns itself off.
void failNext(FailurePoint point);

// True, and the switch is cleared, when the call at that point is to fail now.
bool takeFailure(FailurePoint point);

// While set, running source voices play silence and finish no buffer: a device that died
// without telling anyone, so that waits for buffer ends must give up by themselves.
void setDeviceStalled(bool stalled);

bool isDeviceStalled();

}
