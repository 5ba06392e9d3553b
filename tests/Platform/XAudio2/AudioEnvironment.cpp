#include "Platform/XAudio2/AudioEnvironment.h"
