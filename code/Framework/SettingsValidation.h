#pragma once

#include <cstdint>

namespace korvane
{
class Settings;
}

namespace palisar
{

/*! Checks the keys the program itself writes into the settings (the options screen's seven:
 * "Audio.MasterVolume", "Render.DisplayMode/Width", "Render.DisplayMode/Height",
 * "Render.MultiSample", "Render.SkipMips", "World.ShadowQuality", "Input.Rumble") before the
 * servers apply them and before they are saved. A number outside its range is clamped, a count or
 * size that no mode has and a value of the wrong kind take the key's default; each change writes
 * one warning. Missing keys stay missing. Answers the number of values changed.
 */
int32_t validateWrittenSettings(korvane::Settings& settings);

//! The most sound channels "Audio.Channels" may ask for.
constexpr int32_t MaxAudioChannels = 256;

/*! Checks the keys read only at start that the options screen never writes and that could make
 * the start take without bound: "Audio.Channels" is clamped to 0..MaxAudioChannels, with one
 * warning as above. Answers the number of values changed.
 */
int32_t validateStartSettings(korvane::Settings& settings);

}
