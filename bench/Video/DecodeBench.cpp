#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Random.h"
#include "Video/PictureConversion.h"
#include "Video/VideoDecoderTheora.h"

// Decoding throughput of the Theora decoder, from the Ogg file in memory into four-byte pixels,
// against ffmpeg decoding the same file to raw frames (one thread, its own timing of the work
// after start-up). Items are pictures; the ratio of the two rates is what to compare. The file
// is ten seconds of ffmpeg's 640 × 360 test pattern at 30 frames per second, which ffmpeg with
// libtheora must be installed to make. The copy of a decoded 4:2:0 picture of that size into
// four-byte pixels is measured on its own as well, since every decoded picture pays for it.

using namespace korvane;
using namespace korvane::video;

namespace
{

const uint32_t Width = 640;
const uint32_t Height = 360;

std::string tempPath(const char* name)
{
	const char* base = std::getenv("TMPDIR");
	return std::string(base && *base ? base : "/tmp") + "/korvane-bench-" + name;
}

const std::string& filePath()
{
	static const std::string path = [] {
		const std::string ogv = tempPath("video.ogv");
		const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=30:duration=10 -pix_fmt yuv420p "
			"-c:v libtheora -q:v 7 '" + ogv + "' >/dev/null 2>&1";
		return std::system(command.c_str()) == 0 ? ogv : std::string();
	}();
	return path;
}

const std::vector<uint8_t>& fileBytes()
{
	static const std::vector<uint8_t> bytes = [] {
		std::ifstream file(filePath(), std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}();
	return bytes;
}

void theora(benchmark::State& state)
{
	std::vector<uint8_t> bytes = fileBytes();
	if (bytes.empty())
	{
		state.SkipWithError("ffmpeg with libtheora could not make the file");
		return;
	}
	std::vector<uint8_t> picture(size_t(Width) * Height * 4, 0);
	int64_t pictures = 0;
	for (auto _ : state)
	{
		Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
		Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
		if (!decoder->create(stream))
		{
			state.SkipWithError("the decoder refused the file");
			return;
		}
		for (uint32_t frame = 0; decoder->decode(frame, picture.data(), int32_t(Width * 4)); ++frame)
			++pictures;
		benchmark::DoNotOptimize(picture.data());
	}
	state.SetItemsProcessed(pictures);
}
BENCHMARK(theora)->Unit(benchmark::kMillisecond)->UseRealTime();

// The planes of a 640 × 360 4:2:0 picture as the library hands them out (its coded frame is
// 640 × 368), copied into the destination once per iteration.
void convert(benchmark::State& state)
{
	const int frameWidth = 640, frameHeight = 368;
	std::vector<uint8_t> bytes[3];
	th_ycbcr_buffer planes;
	Random random(5489);
	for (int p = 0; p < 3; ++p)
	{
		planes[p].width = p == 0 ? frameWidth : frameWidth / 2;
		planes[p].height = p == 0 ? frameHeight : frameHeight / 2;
		planes[p].stride = planes[p].width + 32;
		bytes[p].resize(size_t(planes[p].stride) * planes[p].height);
		for (uint8_t& byte : bytes[p])
			byte = uint8_t(random.next());
		planes[p].data = bytes[p].data();
	}
	th_info info;
	th_info_init(&info);
	info.frame_width = frameWidth;
	info.frame_height = frameHeight;
	info.pic_width = Width;
	info.pic_height = Height;
	info.pixel_fmt = TH_PF_420;
	std::vector<uint8_t> picture(size_t(Width) * Height * 4, 0);
	for (auto _ : state)
	{
		if (!convertPicture(planes, info, 1, picture.data(), int32_t(Width * 4)))
		{
			state.SkipWithError("the picture did not fit the planes");
			return;
		}
		benchmark::DoNotOptimize(picture.data());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(convert)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ffmpeg's "-benchmark" line: the real time of its work, without the process's start-up.
void ffmpeg(benchmark::State& state)
{
	if (filePath().empty())
	{
		state.SkipWithError("ffmpeg with libtheora could not make the file");
		return;
	}
	const std::string report = tempPath("video-ffmpeg.txt");
	const std::string command = "ffmpeg -hide_banner -loglevel info -nostats -benchmark -threads 1 -i '" + filePath() +
		"' -f rawvideo -pix_fmt yuv420p -y /dev/null > '" + report + "' 2>&1";
	int64_t pictures = 0;
	for (auto _ : state)
	{
		if (std::system(command.c_str()) != 0)
		{
			state.SkipWithError("ffmpeg failed");
			return;
		}
		std::ifstream file(report);
		const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		const size_t at = text.find("rtime=");
		if (at == std::string::npos)
		{
			state.SkipWithError("no timing in ffmpeg's report");
			return;
		}
		state.SetIterationTime(std::strtod(text.c_str() + at + 6, nullptr));
		pictures += 300;
	}
	std::remove(report.c_str());
	state.SetItemsProcessed(pictures);
}
BENCHMARK(ffmpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

}
