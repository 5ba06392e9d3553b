/*
 * Synthesises the game's sounds and stores them as stream sound resources with their encoded
 * bytes. sounds() lists path, guid, stored form and a function that makes the waveform; write()
 * walks that table in order, makes and encodes each sound, and hands it to the database, stopping
 * at the first failure. The recipe helpers share no state: each sets up its own SoundSynth, sizes
 * the buffer with clear(), mixes parts into it and returns finish(). clear() has to come first,
 * because the mix functions write only within the existing buffer.
 */
#include "Tools/ContentBuilder/SoundContent.h"

#include <functional>
#include <string>
#include <vector>
#include "Sound/Decoders/OggStreamDecoder.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/SoundEncoder.h"
#include "Tools/ContentBuilder/SoundSynth.h"

using namespace korvane;

namespace game::content
{
namespace
{

// Decides both the encoder and the decoder type in write(), so the two cannot disagree for a
// sound.
enum class Form
{
	Wav,
	Ogg
};

struct SoundSpec
{
	const wchar_t* path;
	Guid guid;
	Form form;
	// Called by write() when the sound's turn comes, so building the table synthesises nothing.
	std::function<Waveform()> make;
};

// The direction of the glide sets the character: 440 to 660 Hz rises, 660 to 440 Hz falls, and
// equal ends give a steady tone.
Waveform beep(float fromHz, float toHz, float seconds)
{
	SoundSynth synth;
	synth.clear(seconds);
	synth.addTone(0.0f, seconds, fromHz, toHz, 0.6f);
	return synth.finish();
}

// The arguments are MIDI note numbers, not frequencies. The buffer holds exactly two notes, so
// 0.15 s per note makes a 0.3 s sound.
Waveform twoNotes(int32_t first, int32_t second, float noteSeconds)
{
	SoundSynth synth;
	synth.clear(noteSeconds * 2.0f);
	synth.addMelody(0.0f, noteSeconds, { SoundSynth::note(first), SoundSynth::note(second) }, 0.45f);
	return synth.finish();
}

Waveform click(float hz)
{
	SoundSynth synth;
	synth.clear(0.08f);
	synth.addPulse(0.0f, 0.06f, hz, 0.5f);
	synth.addNoise(0.0f, 0.02f, 0.2f, 0.3f, 7);
	return synth.finish();
}

//! A short tune over a drone: eight notes of a scale from the root, stereo.
Waveform tune(int32_t root, const std::vector<int32_t>& steps, float noteSeconds)
{
	SoundSynth synth(22050, 2);
	// The length follows from the number of steps: 16 steps of 0.3 s give 4.8 s.
	const float seconds = noteSeconds * float(steps.size());
	synth.clear(seconds);
	// The drone sits an octave and a fourth below the root. For root 60 these are notes 48 and 55,
	// a fifth apart.
	synth.addDroneLoop({ SoundSynth::note(root - 12), SoundSynth::note(root - 5) }, 0.12f);
	std::vector<float> melody;
	// Steps are semitones above the root. A negative step becomes frequency 0, which addMelody()
	// treats as a rest that still takes its time, so a final -1 leaves one silent note at the end.
	for (int32_t step : steps)
		melody.push_back(step < 0 ? 0.0f : SoundSynth::note(root + step));
	synth.addMelody(0.0f, noteSeconds, melody, 0.35f);
	return synth.finish();
}

// Both layers are the looping kind and fill the whole buffer, so the end leads back into the
// start. A smoothing nearer 1 makes the noise duller: 0.97 is darker than 0.9. At 4 s the drone's
// swell runs through exactly one cycle.
Waveform ambient(float seconds, float smoothing, uint32_t seed, const std::vector<float>& drone)
{
	SoundSynth synth(22050, 2);
	synth.clear(seconds);
	synth.addNoiseLoop(0.15f, smoothing, seed);
	synth.addDroneLoop(drone, 0.08f);
	return synth.finish();
}

// One second of looping noise over a low drone. With this length any whole-number rumbleHz fits
// the buffer unchanged, 60 Hz being 60 cycles. Lower smoothing lets more high frequencies through,
// which is how ice (0.6) and glass (0.3) sound brighter than the normal surface (0.95).
Waveform rolling(float smoothing, uint32_t seed, float rumbleHz)
{
	SoundSynth synth;
	synth.clear(1.0f);
	synth.addNoiseLoop(0.3f, smoothing, seed);
	synth.addDroneLoop({ rumbleHz }, 0.15f);
	return synth.finish();
}

//! Falling rubble: a burst of rough noise.
Waveform crack()
{
	SoundSynth synth;
	// The buffer is longer than both parts, which fade to nothing at 0.35 s and 0.3 s, so the
	// sound ends in silence and not in a cut.
	synth.clear(0.4f);
	synth.addNoise(0.0f, 0.35f, 0.6f, 0.2f, 31);
	synth.addTone(0.0f, 0.3f, 180.0f, 60.0f, 0.3f);
	return synth.finish();
}

//! A soft, high hum that the glass blocks give off.
Waveform hum()
{
	SoundSynth synth;
	// Eight seconds hold two full swells of four seconds, and both frequencies fit a whole number
	// of times (880 Hz makes 7040 cycles), so the drone keeps its exact pitch.
	synth.clear(8.0f);
	synth.addDroneLoop({ 880.0f, 1320.0f }, 0.05f);
	return synth.finish();
}

// An Id gets a stored sound only through a row here, so a new sound needs both an enum value and a
// row. The end sound is the exception: it has no Id and takes its guid from guids::endSound().
std::vector<SoundSpec> sounds()
{
	const auto id = [](SoundContent::Id i) { return SoundContent::guid(i); };
	return {
		{ L"Sounds/Menu/Loading", id(SoundContent::Loading), Form::Wav, [] { return twoNotes(72, 79, 0.15f); } },
		{ L"Sounds/Menu/Back", id(SoundContent::MenuBack), Form::Wav, [] { return beep(660.0f, 440.0f, 0.12f); } },
		{ L"Sounds/Menu/Enter", id(SoundContent::MenuEnter), Form::Wav, [] { return beep(440.0f, 660.0f, 0.12f); } },
		{ L"Sounds/Menu/Select", id(SoundContent::MenuSelect), Form::Wav, [] { return click(880.0f); } },
		{ L"Sounds/Menu/Change", id(SoundContent::MenuChange), Form::Wav, [] { return click(660.0f); } },
		{ L"Sounds/Menu/Confirm", id(SoundContent::MenuConfirm), Form::Wav, [] { return twoNotes(76, 84, 0.1f); } },
		{ L"Sounds/Menu/Test", id(SoundContent::MenuTest), Form::Wav, [] { return beep(523.25f, 523.25f, 0.3f); } },
		{ L"Sounds/Menu/FailLocked", id(SoundContent::MenuFailLocked), Form::Wav, [] { return twoNotes(52, 46, 0.12f); } },
		{ L"Sounds/Music/FrontendBegin", id(SoundContent::FrontendMusicBegin), Form::Ogg,
			[] { return tune(60, { 0, 4, 7, 12, 7, 4, 0, -1 }, 0.25f); } },
		{ L"Sounds/Music/FrontendMenu", id(SoundContent::FrontendMusicMenu), Form::Ogg,
			[] { return tune(57, { 0, 3, 7, 10, 12, 10, 7, 3, 0, 5, 8, 12, 8, 5, 3, 2 }, 0.3f); } },
		{ L"Sounds/Menu/CameraOff", id(SoundContent::MenuCameraOff), Form::Wav, [] { return beep(500.0f, 300.0f, 0.1f); } },
		{ L"Sounds/Menu/CameraOn", id(SoundContent::MenuCameraOn), Form::Wav, [] { return beep(300.0f, 500.0f, 0.1f); } },
		{ L"Sounds/Music/Group1First", id(SoundContent::MusicGroup1First), Form::Ogg,
			[] { return tune(62, { 0, 2, 4, 7, 9, 7, 4, 2 }, 0.25f); } },
		{ L"Sounds/Music/Group1Second", id(SoundContent::MusicGroup1Second), Form::Ogg,
			[] { return tune(62, { 0, 4, 7, 4, 9, 7, 4, 2, 0, 4, 7, 12, 9, 7, 4, 2 }, 0.25f); } },
		{ L"Sounds/Music/Group2First", id(SoundContent::MusicGroup2First), Form::Ogg,
			[] { return tune(55, { 0, 3, 5, 7, 10, 7, 5, 3 }, 0.3f); } },
		{ L"Sounds/Music/Group2Second", id(SoundContent::MusicGroup2Second), Form::Ogg,
			[] { return tune(55, { 0, 7, 3, 10, 5, 12, 7, 3, 0, 5, 10, 7, 3, 5, 2, 0 }, 0.3f); } },
		{ L"Sounds/Ambient/Theme1", id(SoundContent::AmbientTheme1), Form::Ogg,
			[] { return ambient(4.0f, 0.97f, 11, { 110.0f, 165.0f }); } },
		{ L"Sounds/Ambient/Theme2", id(SoundContent::AmbientTheme2), Form::Ogg,
			[] { return ambient(4.0f, 0.9f, 12, { 98.0f, 147.0f }); } },
		{ L"Sounds/Ball/RollNormal", id(SoundContent::RollNormal), Form::Ogg, [] { return rolling(0.95f, 21, 60.0f); } },
		{ L"Sounds/Ball/RollIce", id(SoundContent::RollIce), Form::Ogg, [] { return rolling(0.6f, 22, 120.0f); } },
		{ L"Sounds/Ball/RollNormalLoop", id(SoundContent::RollNormalLoop), Form::Ogg, [] { return rolling(0.95f, 23, 60.0f); } },
		{ L"Sounds/Ball/RollIceLoop", id(SoundContent::RollIceLoop), Form::Ogg, [] { return rolling(0.6f, 24, 120.0f); } },
		{ L"Sounds/Ball/RollGlass", id(SoundContent::RollGlass), Form::Ogg, [] { return rolling(0.3f, 25, 440.0f); } },
		{ L"Sounds/Effects/FlowerPick", id(SoundContent::FlowerPick), Form::Wav, [] { return twoNotes(79, 84, 0.08f); } },
		{ L"Sounds/Effects/GoalPick", id(SoundContent::GoalPick), Form::Wav, [] { return tune(72, { 0, 4, 7, 12 }, 0.12f); } },
		{ L"Sounds/Effects/Switch", id(SoundContent::SwitchClick), Form::Wav, [] { return click(330.0f); } },
		{ L"Sounds/Effects/Break", id(SoundContent::BlockBreak), Form::Wav, [] { return crack(); } },
		{ L"Sounds/Effects/Jump", id(SoundContent::Jump), Form::Wav, [] { return beep(220.0f, 880.0f, 0.25f); } },
		{ L"Sounds/Effects/GlassHum", id(SoundContent::GlassHum), Form::Ogg, [] { return hum(); } },
		{ L"Sounds/End/EndSound", guids::endSound(), Form::Ogg, [] { return tune(60, { 0, 4, 7, 12, 16, 19, 24, -1 }, 0.3f); } },
	};
}

}

// The guid is derived from the enum's number. Inserting or reordering values in Id therefore
// changes the guids of the sounds after them, and anything that refers to those by guid would no
// longer match.
Guid SoundContent::guid(Id id)
{
	return guids::make(guids::AreaSound, uint16_t(id));
}

bool SoundContent::write(ContentDatabase& database)
{
	for (const SoundSpec& spec : sounds())
	{
		const Waveform waveform = spec.make();
		const bool ogg = spec.form == Form::Ogg;
		const std::vector<uint8_t> data = ogg ? SoundEncoder::encodeOgg(waveform, 0.1f) : SoundEncoder::encodeWav(waveform);
		// Only the Ogg path can give empty data, when the encoder refuses the format; a WAV has at
		// least its 44 header bytes.
		if (data.empty())
			return false;
		// The resource records which decoder reads its data, so this choice must match the encoder
		// used above.
		const TypeInfo* decoder = ogg ? &sound::OggStreamDecoder::getClassTypeInfo() : &sound::WavStreamDecoder::getClassTypeInfo();
		Ref<sound::StreamSoundResource> resource = new sound::StreamSoundResource(decoder);
		if (!database.store(spec.path, spec.guid, resource, &data))
			return false;
	}
	return true;
}

}
