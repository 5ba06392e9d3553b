/*
 * Gives the framework one table of settings keys, so that the servers and the validation agree on
 * names and defaults. A key is a small compile-time constant, and its read method looks the value
 * up in the settings it is given. Reading checks no range; limits are applied by the validation or
 * by the server that uses the value.
 */
#pragma once

#include <cstdint>
#include <string>

namespace korvane
{
class Settings;
}

namespace palisar
{

/*! The settings keys the framework reads, each with its kind and the default a missing key gives.
 * Keys are paths: "/" separates groups, a dot belongs to the name. Reading never adds a key.
 */
struct BooleanKey
{
	// Only the pointer is kept, so the text must outlive the key; the string literals below do.
	const wchar_t* name;
	bool defaultValue;

	bool read(const korvane::Settings& settings) const;
};

struct IntegerKey
{
	const wchar_t* name;
	int32_t defaultValue;

	int32_t read(const korvane::Settings& settings) const;
};

struct FloatKey
{
	const wchar_t* name;
	float defaultValue;

	float read(const korvane::Settings& settings) const;
};

//! Missing: empty.
struct StringKey
{
	const wchar_t* name;

	std::wstring read(const korvane::Settings& settings) const;
};

namespace keys
{

inline constexpr StringKey TargetManagerHost{ L"Palisar.TargetManager/Host" };
inline constexpr IntegerKey TargetManagerPort{ L"Palisar.TargetManager/Port", 0 };
inline constexpr StringKey Database{ L"Palisar.Database" };
inline constexpr BooleanKey DatabaseThread{ L"Palisar.DatabaseThread", false };
inline constexpr BooleanKey RenderThread{ L"Palisar.RenderThread", true };
inline constexpr StringKey OnlineType{ L"Online.Type" };
inline constexpr StringKey RenderType{ L"Render.Type" };
inline constexpr IntegerKey RenderDepthBits{ L"Render.DepthBits", 16 };
//! At create; a reconfiguration reads the key with RenderStencilBitsReconfigure's default.
inline constexpr IntegerKey RenderStencilBits{ L"Render.StencilBits", 4 };
// Shares its name with the key above, so both read the same stored value and differ only when it
// is missing.
inline constexpr IntegerKey RenderStencilBitsReconfigure{ L"Render.StencilBits", 8 };
// The default must stay one of the counts validateWrittenSettings allows, since it replaces a
// count that is not.
inline constexpr IntegerKey RenderMultiSample{ L"Render.MultiSample", 4 };
inline constexpr BooleanKey RenderWaitVBlank{ L"Render.WaitVBlank", true };
inline constexpr BooleanKey RenderFullScreen{ L"Render.FullScreen", false };
// Width and height are a wish: the render server takes the nearest listed mode.
inline constexpr IntegerKey RenderDisplayModeWidth{ L"Render.DisplayMode/Width", 1280 };
inline constexpr IntegerKey RenderDisplayModeHeight{ L"Render.DisplayMode/Height", 720 };
// The render server reads a negative value as 0.
inline constexpr IntegerKey RenderSkipMips{ L"Render.SkipMips", 0 };
inline constexpr IntegerKey WorldShadowQuality{ L"World.ShadowQuality", 3 };
inline constexpr BooleanKey InputRumble{ L"Input.Rumble", true };
inline constexpr BooleanKey AudioEnabled{ L"Audio.Enabled", true };
inline constexpr StringKey AudioType{ L"Audio.Type" };
// validateStartSettings limits this to 0 to 256.
inline constexpr IntegerKey AudioChannels{ L"Audio.Channels", 16 };
inline constexpr IntegerKey AudioSampleRate{ L"Audio.SampleRate", 44100 };
inline constexpr IntegerKey AudioBitsPerSample{ L"Audio.BitsPerSample", 16 };
inline constexpr IntegerKey AudioHwChannels{ L"Audio.HwChannels", 2 };
inline constexpr FloatKey AudioSurroundMaxDistance{ L"Audio.Surround/MaxDistance", 10.0f };
inline constexpr FloatKey AudioSurroundInnerRadius{ L"Audio.Surround/InnerRadius", 1.0f };
// Validation keeps the volume within 0 to 1, so the default is full volume.
inline constexpr FloatKey AudioMasterVolume{ L"Audio.MasterVolume", 1.0f };
inline constexpr StringKey PhysicsType{ L"Physics.Type" };
inline constexpr StringKey ScriptType{ L"Script.Type" };

}

}
