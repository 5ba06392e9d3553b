/*
 * Decodes complete in-memory audio files again and again, once per benchmark iteration, and
 * reports the samples per channel as items processed. file() makes the inputs with shell commands
 * on first use and keeps them for the whole process, so generation happens before a timing loop
 * starts. ours() drives one of the engine's decoders through rewind and getBlock, while the direct
 * functions drive the codec library or a bare loop and convert to float where the library does
 * not. Memory and FlacDirect carry the read position and output through the C callbacks of
 * vorbisfile and libFLAC.
 */
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <FLAC/stream_decoder.h>
#include <mad.h>
#include <vorbis/vorbisfile.h>
#include "Core/Io/MemoryStream.h"
#include "Sound/Decoders/FlacStreamDecoder.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"
#include "Sound/Decoders/OggStreamDecoder.h"
#include "Sound/Decoders/WavStreamDecoder.h"

// Decoding throughput of each stream decoder against the library called directly on the same
// file (for WAV, a plain conversion loop over the file's samples). Items are samples per channel;
// the ratio of the two rates is what to compare. The files are ten seconds of 44.1 kHz stereo
// made by sox and ffmpeg, which must be installed.

using namespace korvane;
using namespace korvane::sound;

namespace
{

// Samples per channel asked for at a time by the engine's decoders, the WAV loop and vorbisfile.
// The libFLAC and libmad loops take whole codec frames instead.
const uint32_t Request = 1024;

// Synthesises a WAV and then runs make with the source and target paths appended as its last two
// arguments, so "cp" becomes cp 'source' 'target'. The subshell lets one redirection silence both
// commands. If either fails the result is empty, which callers can test for; both temporary files
// are removed either way.
std::vector<uint8_t> makeFile(const char* name, const std::string& make)
{
	const char* base = std::getenv("TMPDIR");
	const std::string wav = std::string(base && *base ? base : "/tmp") + "/korvane-bench-source.wav";
	const std::string path = std::string(base && *base ? base : "/tmp") + "/korvane-bench-" + name;
	const std::string command = "( sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 10 sine 440 sine 554 vol 0.7 && " + make + " '" + wav + "' '" + path + "' ) >/dev/null 2>&1";
	std::vector<uint8_t> bytes;
	if (std::system(command.c_str()) == 0)
	{
		std::ifstream file(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}
	std::remove(path.c_str());
	std::remove(wav.c_str());
	return bytes;
}

// The first call, whatever its format, builds all five files; later calls return references to the
// same vectors. A name that matches none of the others yields the MP3.
const std::vector<uint8_t>& file(const std::string& format)
{
	static const std::vector<uint8_t> wav = makeFile("a.wav", "cp");
	static const std::vector<uint8_t> ogg = makeFile("a.ogg", "sox");
	static const std::vector<uint8_t> flac = makeFile("a.flac", "sox");
	// The largest frames a stream may have: what a decoder buffers grows with them.
	static const std::vector<uint8_t> flacLarge = makeFile("b.flac", "f() { ffmpeg -loglevel error -y -i \"$1\" -c:a flac -frame_size 65535 \"$2\"; }; f");
	// ffmpeg needs options between its two paths, so a shell function takes the appended source
	// and target as $1 and $2.
	static const std::vector<uint8_t> mp3 = makeFile("a.mp3", "f() { ffmpeg -loglevel error -y -i \"$1\" -c:a libmp3lame -b:a 192k -write_xing 0 \"$2\"; }; f");
	return format == "wav" ? wav : format == "ogg" ? ogg : format == "flac" ? flac : format == "flac-large" ? flacLarge : mp3;
}

template <typename Decoder>
void ours(benchmark::State& state, const char* format)
{
	std::vector<uint8_t> bytes = file(format);
	if (bytes.empty())
	{
		state.SkipWithError("no test file; sox and ffmpeg are needed");
		return;
	}
	// One decoder, as a stream sound keeps it: each pass rewinds, which makes new library state
	// as the direct calls do, and reuses the decoder's buffers.
	Ref<Decoder> decoder = new Decoder();
	if (!decoder->create(new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false)))
	{
		state.SkipWithError("decoder refused the file");
		return;
	}
	int64_t samples = 0;
	for (auto _ : state)
	{
		decoder->rewind();
		SampleBlock block;
		block.sampleCount = Request;
		while (decoder->getBlock(block))
		{
			samples += block.sampleCount;
			benchmark::DoNotOptimize(block.samples[0][0]);
			// sampleCount carries the request in and is read as the delivered count afterwards, so
			// the block is reset and the full request set again before the next call.
			block = SampleBlock();
			block.sampleCount = Request;
		}
	}
	state.SetItemsProcessed(samples);
}

void wavDirect(benchmark::State& state)
{
	const std::vector<uint8_t>& bytes = file("wav");
	// sox writes the 44-byte canonical header.
	const std::size_t frames = (bytes.size() - 44) / 4;
	std::vector<float> left(Request), right(Request);
	int64_t samples = 0;
	for (auto _ : state)
	{
		const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data() + 44);
		for (std::size_t f = 0; f < frames; f += Request)
		{
			// The last block is usually short: ten seconds are 441000 frames, which make 430 full
			// blocks and one of 680.
			const std::size_t n = std::min<std::size_t>(Request, frames - f);
			for (std::size_t i = 0; i < n; ++i)
			{
				// Samples are interleaved, left at even and right at odd indices, so frame f + i
				// starts at 2 * (f + i).
				left[i] = float(pcm[2 * (f + i)]) * (1.0f / 32767.0f);
				right[i] = float(pcm[2 * (f + i) + 1]) * (1.0f / 32767.0f);
			}
			benchmark::DoNotOptimize(left.data());
			benchmark::DoNotOptimize(right.data());
			samples += int64_t(n);
		}
	}
	state.SetItemsProcessed(samples);
}

// Read cursor over bytes it does not own; the vector must outlive it.
struct Memory
{
	const std::vector<uint8_t>* bytes;
	std::size_t position = 0;
};

void oggDirect(benchmark::State& state)
{
	const std::vector<uint8_t>& bytes = file("ogg");
	// Only the read callback is given. Without a seek callback vorbisfile treats the source as a
	// plain forward stream, and without a close callback the memory stays with the caller.
	ov_callbacks callbacks = {
		[](void* out, size_t size, size_t count, void* source) -> size_t {
			auto* m = static_cast<Memory*>(source);
			const size_t n = std::min(size * count, m->bytes->size() - m->position);
			std::memcpy(out, m->bytes->data() + m->position, n);
			m->position += n;
			// Follows fread: the result counts items, not bytes, and zero at the end of the data
			// tells vorbisfile that the file is over.
			return size ? n / size : 0;
		},
		nullptr, nullptr, nullptr
	};
	int64_t samples = 0;
	for (auto _ : state)
	{
		Memory memory{ &bytes };
		OggVorbis_File vf;
		if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) != 0)
		{
			state.SkipWithError("vorbisfile refused the file");
			return;
		}
		float** pcm;
		int section;
		long n;
		// Returns the samples per channel, at most Request; zero at the end and negative values on
		// errors both leave the loop. pcm points into buffers vorbisfile owns.
		while ((n = ov_read_float(&vf, &pcm, Request, &section)) > 0)
		{
			benchmark::DoNotOptimize(pcm[0][0]);
			samples += n;
		}
		ov_clear(&vf);
	}
	state.SetItemsProcessed(samples);
}

// Client data for both libFLAC callbacks. The buffers hold 65536 samples because a FLAC block can
// have up to 65535.
struct FlacDirect
{
	Memory memory;
	std::vector<float> left = std::vector<float>(65536), right = std::vector<float>(65536);
	int64_t samples = 0;
};

void flacDirect(benchmark::State& state, const char* format)
{
	const std::vector<uint8_t>& bytes = file(format);
	if (bytes.empty())
	{
		state.SkipWithError("no test file; sox and ffmpeg are needed");
		return;
	}
	FlacDirect context{ Memory{ &bytes } };
	for (auto _ : state)
	{
		// Only the cursor goes back to the start; samples keeps adding up over all iterations for
		// the final rate.
		context.memory.position = 0;
		FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
		FLAC__stream_decoder_set_md5_checking(decoder, false);
		FLAC__stream_decoder_init_stream(decoder,
			[](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count, void* data) {
				auto* c = static_cast<FlacDirect*>(data);
				*count = std::min(*count, c->memory.bytes->size() - c->memory.position);
				std::memcpy(buffer, c->memory.bytes->data() + c->memory.position, *count);
				c->memory.position += *count;
				// A read of zero bytes has to be reported as the end of the stream, which is what
				// lets the decoding call below return.
				return *count ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
			},
			nullptr, nullptr, nullptr, nullptr,
			[](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data) {
				auto* c = static_cast<FlacDirect*>(data);
				const uint32_t n = frame->header.blocksize;
				for (uint32_t i = 0; i < n; ++i)
				{
					// libFLAC hands over one integer array per channel; the factor maps 16-bit
					// samples to -1 up to just below 1.
					c->left[i] = float(buffer[0][i]) * (1.0f / 32768.0f);
					c->right[i] = float(buffer[1][i]) * (1.0f / 32768.0f);
				}
				benchmark::DoNotOptimize(c->left.data());
				c->samples += n;
				return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
			},
			nullptr, [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}, &context);
		// Runs the read and write callbacks on this thread until the stream ends, so context is
		// complete when it returns.
		FLAC__stream_decoder_process_until_end_of_stream(decoder);
		FLAC__stream_decoder_delete(decoder);
	}
	state.SetItemsProcessed(context.samples);
}

void mp3Direct(benchmark::State& state)
{
	std::vector<uint8_t> bytes = file("mp3");
	// libmad needs MAD_BUFFER_GUARD bytes after the last frame to decode it, hence a padded copy
	// of the shared file.
	bytes.resize(bytes.size() + MAD_BUFFER_GUARD, 0);
	// An MP3 frame yields at most 1152 samples per channel.
	std::vector<float> left(1152), right(1152);
	int64_t samples = 0;
	for (auto _ : state)
	{
		mad_stream stream;
		mad_frame frame;
		mad_synth synth;
		mad_stream_init(&stream);
		mad_frame_init(&frame);
		mad_synth_init(&synth);
		mad_stream_buffer(&stream, bytes.data(), bytes.size());
		for (;;)
		{
			if (mad_frame_decode(&frame, &stream) != 0)
			{
				// Recoverable errors, such as lost synchronisation, move on to the next frame.
				// Running out of data is not recoverable, and as the whole file is in one buffer
				// it means the end.
				if (MAD_RECOVERABLE(stream.error))
					continue;
				break;
			}
			mad_synth_frame(&synth, &frame);
			for (uint32_t i = 0; i < synth.pcm.length; ++i)
			{
				// libmad's output is fixed point with MAD_F_FRACBITS fraction bits, so 1 <<
				// MAD_F_FRACBITS stands for 1.0.
				left[i] = float(synth.pcm.samples[0][i]) * (1.0f / float(1 << MAD_F_FRACBITS));
				right[i] = float(synth.pcm.samples[1][i]) * (1.0f / float(1 << MAD_F_FRACBITS));
			}
			benchmark::DoNotOptimize(left.data());
			samples += synth.pcm.length;
		}
		mad_synth_finish(&synth);
		mad_frame_finish(&frame);
		mad_stream_finish(&stream);
	}
	state.SetItemsProcessed(samples);
}

}

// BENCHMARK registers functions that take only the state, so these wrappers fix the decoder type
// and the format.
void wavOurs(benchmark::State& state) { ours<WavStreamDecoder>(state, "wav"); }
void oggOurs(benchmark::State& state) { ours<OggStreamDecoder>(state, "ogg"); }
void flacOurs(benchmark::State& state) { ours<FlacStreamDecoder>(state, "flac"); }
void flacLargeOurs(benchmark::State& state) { ours<FlacStreamDecoder>(state, "flac-large"); }
void flacDirectSmall(benchmark::State& state) { flacDirect(state, "flac"); }
void flacLargeDirect(benchmark::State& state) { flacDirect(state, "flac-large"); }
void mp3Ours(benchmark::State& state) { ours<Mp3StreamDecoder>(state, "mp3"); }

BENCHMARK(wavOurs)->Name("Wav/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(wavDirect)->Name("Wav/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(oggOurs)->Name("Ogg/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(oggDirect)->Name("Ogg/vorbisfile")->Unit(benchmark::kMillisecond);
BENCHMARK(flacOurs)->Name("Flac/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(flacDirectSmall)->Name("Flac/libFLAC")->Unit(benchmark::kMillisecond);
BENCHMARK(flacLargeOurs)->Name("Flac65535/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(flacLargeDirect)->Name("Flac65535/libFLAC")->Unit(benchmark::kMillisecond);
BENCHMARK(mp3Ours)->Name("Mp3/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(mp3Direct)->Name("Mp3/libmad")->Unit(benchmark::kMillisecond);
