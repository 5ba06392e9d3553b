#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "Drawing/ImageFormatBmp.h"
#include "Drawing/ImageFormatGif.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Drawing/ImageFormatPcx.h"
#include "Drawing/ImageFormatPng.h"
#include "Drawing/ImageFormatTga.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;

namespace
{

struct Subject
{
	const char* file;
	std::function<Ref<IImageFormat>()> make;
};

const Subject Subjects[] = {
	{ "bmp-24.bmp", [] { return Ref<IImageFormat>(new ImageFormatBmp()); } },
	{ "gif-89a-interlaced.gif", [] { return Ref<IImageFormat>(new ImageFormatGif()); } },
	{ "gif-local-table.gif", [] { return Ref<IImageFormat>(new ImageFormatGif()); } },
	{ "tga-32.tga", [] { return Ref<IImageFormat>(new ImageFormatTga()); } },
	{ "pcx-8.pcx", [] { return Ref<IImageFormat>(new ImageFormatPcx()); } },
	{ "png-rgba8.png", [] { return Ref<IImageFormat>(new ImageFormatPng()); } },
	{ "jpeg-color.jpg", [] { return Ref<IImageFormat>(new ImageFormatJpeg()); } },
	{ "jpeg-progressive.jpg", [] { return Ref<IImageFormat>(new ImageFormatJpeg()); } },
};

// Random damage per file: bounded, and the same on every run.
constexpr int32_t Mutations = 3000;

struct Outcome
{
	Ref<Image> image;
	size_t errorLines;
};

Outcome readQuietly(const Subject& subject, std::vector<uint8_t> bytes)
{
	LogCapture errors(log::error);
	LogCapture warnings(log::warning);
	Ref<IImageFormat> format = subject.make();
	Ref<Image> image = format->read(streamOver(bytes));
	return { image, errors.lines().size() };
}

std::vector<uint8_t> pixelsOf(const Image& image)
{
	return std::vector<uint8_t>(image.getData(), image.getData() + image.getDataSize());
}

}

// A file cut short either fails with an error line, or (when only bytes after the image are
// missing, such as a trailer) gives exactly the image of the whole file.
TEST(ImageFormatRobustnessTest, TruncatedFilesFailWithAnErrorOrLoseNothing)
{
	for (const Subject& subject : Subjects)
	{
		SCOPED_TRACE(subject.file);
		const std::vector<uint8_t> whole = fixture(subject.file);
		Outcome complete = readQuietly(subject, whole);
		ASSERT_TRUE(complete.image);
		const std::vector<uint8_t> expected = pixelsOf(*complete.image);

		for (size_t length = 0; length < whole.size(); ++length)
		{
			Outcome cut = readQuietly(subject, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
			if (cut.image)
				ASSERT_EQ(pixelsOf(*cut.image), expected) << "cut at " << length;
			else
				ASSERT_GE(cut.errorLines, 1u) << "cut at " << length;
		}
	}
}

// Damaged files must not crash, hang or allocate without bound (the sanitizer build watches
// memory); whatever is returned must be a consistent image.
TEST(ImageFormatRobustnessTest, RandomlyDamagedFilesAreSurvived)
{
	for (const Subject& subject : Subjects)
	{
		SCOPED_TRACE(subject.file);
		const std::vector<uint8_t> whole = fixture(subject.file);
		ASSERT_FALSE(whole.empty());

		std::mt19937 random(20240611);
		std::uniform_int_distribution<size_t> offset(0, whole.size() - 1);
		std::uniform_int_distribution<int32_t> byte(0, 255);
		std::uniform_int_distribution<int32_t> count(1, 4);
		int32_t decoded = 0;
		for (int32_t m = 0; m < Mutations; ++m)
		{
			std::vector<uint8_t> bytes = whole;
			for (int32_t n = count(random); n > 0; --n)
				bytes[offset(random)] = uint8_t(byte(random));
			if (m % 4 == 0)
				bytes.resize(offset(random));

			Outcome outcome = readQuietly(subject, bytes);
			if (!outcome.image)
				continue;
			++decoded;
			const Image& image = *outcome.image;
			ASSERT_NE(image.getData(), nullptr);
			ASSERT_EQ(int64_t(image.getDataSize()), int64_t(image.getWidth()) * image.getHeight() * image.getPixelFormat().getByteSize());
			rgbaBytes(image);
		}
		// Damage to pixel data alone still decodes: the test did reach the decoders.
		EXPECT_GT(decoded, 0);
	}
}
