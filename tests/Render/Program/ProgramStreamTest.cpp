/*
 * Writes program resources to their binary form, reads them back whole, cut short or damaged, and
 * checks that bad input is refused with a line on the log. makeProgramResource supplies the
 * resource, writeBinary and readBinary carry it through bytes, and membersStart finds where the
 * header ends. The two damage tests use that offset to keep the header intact, so that the
 * failures come from the resource's members and not from an unknown type.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "../Shader/ShaderGraphTestSupport.h"
#include "Common/LogCapture.h"
#include "Render/Dx9/RenderFixture.h"

namespace korvane::render::test
{

using korvane::test::LogCapture;
namespace
{

// Starting the backward search at position 0 allows a match only there, so the rest of the line is
// not scanned.
bool startsWith(const std::wstring& line, const std::wstring& prefix)
{
	return line.rfind(prefix, 0) == 0;
}

bool anyStartsWith(const std::vector<std::wstring>& lines, const std::wstring& prefix)
{
	for (const std::wstring& line : lines)
	{
		if (startsWith(line, prefix))
			return true;
	}
	return false;
}

// Where the object's own members start: after its type name and its version.
size_t membersStart(const std::vector<uint8_t>& bytes)
{
	// The name is searched for in the raw bytes. It has 33 characters and the version takes 4
	// bytes, so the members begin 37 bytes after the start of the name. A missing name gives 0,
	// which both callers assert against.
	const std::string name = "korvane.render.ProgramResourceDx9";
	const std::string text(bytes.begin(), bytes.end());
	const size_t at = text.find(name);
	return at == std::string::npos ? 0 : at + name.size() + 4;
}

class ProgramStreamTest : public RenderFixture
{
};

TEST_F(ProgramStreamTest, BinaryFormReadsBackTheSameMembers)
{
	Ref<ProgramResourceDx9> written = makeProgramResource(ColorPixelShader, 7);
	// Dropping the pixel shader checks that a missing shader is read back as missing, while its
	// hash of 7 is kept independently.
	written->pixelShader.release();
	written->vertexSamplers.push_back({ 2, 0 });
	written->textureParameterMap[L"T"] = 0;
	written->textureParameterDataSize = 1;
	const std::vector<uint8_t> bytes = writeBinary(written);
	ASSERT_FALSE(bytes.empty());

	Ref<ProgramResourceDx9> read = checkedCast<ProgramResourceDx9>(readBinary(bytes));
	ASSERT_TRUE(read);
	ASSERT_TRUE(read->vertexShader);
	// The sizes must agree before the bytes are compared, or memcmp could read past the shorter
	// buffer.
	ASSERT_EQ(read->vertexShader->GetBufferSize(), written->vertexShader->GetBufferSize());
	EXPECT_EQ(std::memcmp(read->vertexShader->GetBufferPointer(), written->vertexShader->GetBufferPointer(), read->vertexShader->GetBufferSize()), 0);
	EXPECT_FALSE(read->pixelShader);
	EXPECT_EQ(read->vertexShaderHash, 1u);
	EXPECT_EQ(read->pixelShaderHash, 7u);
	ASSERT_EQ(read->pixelScalars.size(), 1u);
	EXPECT_EQ(read->pixelScalars[0].registerIndex, 1);
	EXPECT_EQ(read->pixelScalars[0].registerCount, 1);
	EXPECT_EQ(read->pixelScalars[0].offset, 0);
	EXPECT_EQ(read->pixelScalars[0].length, 4);
	ASSERT_EQ(read->vertexSamplers.size(), 1u);
	EXPECT_EQ(read->vertexSamplers[0].stage, 2);
	EXPECT_EQ(read->scalarParameterMap, written->scalarParameterMap);
	EXPECT_EQ(read->textureParameterMap, written->textureParameterMap);
	EXPECT_EQ(read->scalarParameterDataSize, 4u);
	EXPECT_EQ(read->textureParameterDataSize, 1u);
	// The state block has to survive the trip as well as the tables.
	EXPECT_EQ(read->state.getRenderStates(), written->state.getRenderStates());
}

// Cut short anywhere, the stream gives no resource; once its members have begun, the error log
// says which member broke.
TEST_F(ProgramStreamTest, TruncatedStreamsFailAtEveryOffset)
{
	Ref<ProgramResourceDx9> resource = makeProgramResource(TexturePixelShader, 8);
	const std::vector<uint8_t> bytes = writeBinary(resource);
	const size_t start = membersStart(bytes);
	ASSERT_GT(start, 0u);
	// This guarantees that some cuts fall inside the members, so the log check in the loop really
	// runs.
	ASSERT_LT(start, bytes.size());
	// Size 0 is the empty stream, and the loop stops one byte short of the full one, which would
	// read successfully.
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		LogCapture log;
		const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
		ASSERT_FALSE(readBinary(cut)) << "cut at " << size;
		// A cut inside the header ends the read before any member, so there only the null result
		// is required. At exactly start the header is whole and the first member is missing, which
		// must already be logged.
		if (size >= start)
		{
			ASSERT_TRUE(anyStartsWith(log.lines(), L"Unable to read program resource; \"")) << "cut at " << size;
		}
	}
}

// Random members behind a good header, and random bytes put over a good stream: whatever is read
// either makes a program or is refused with a line on the error log.
TEST_F(ProgramStreamTest, RandomBytesAreRefusedWithAReason)
{
	Ref<ProgramResourceDx9> resource = makeProgramResource(ColorPixelShader, 9);
	// With a sampler and a named texture the tables at the end have entries for the random bytes
	// to hit.
	resource->pixelSamplers.push_back({ 0, 0 });
	resource->textureParameterMap[L"Texture"] = 0;
	resource->textureParameterDataSize = 1;
	const std::vector<uint8_t> bytes = writeBinary(resource);
	const size_t start = membersStart(bytes);
	ASSERT_GT(start, 0u);

	// A fixed seed gives the same damage in each run, so a reported round number can be
	// reproduced.
	std::mt19937 random(12345);
	int made = 0;
	int refused = 0;
	for (int round = 0; round < 600; ++round)
	{
		std::vector<uint8_t> damaged;
		if (round % 2 == 0)
		{
			// Even rounds keep the header and follow it with 0 to 299 random bytes.
			damaged.assign(bytes.begin(), bytes.begin() + start);
			const size_t length = random() % 300;
			for (size_t i = 0; i < length; ++i)
				damaged.push_back(uint8_t(random()));
		}
		else
		{
			// A few bytes changed past the shader code, where the tables are.
			damaged = bytes;
			for (int i = 0; i < 3; ++i)
			{
				// The range is the last 200 bytes, or fewer when the members are shorter, so the
				// header is never touched. Two picks may land on the same byte.
				const size_t tail = std::min<size_t>(200, damaged.size() - start);
				damaged[damaged.size() - 1 - random() % tail] = uint8_t(random());
			}
		}
		// A new capture for each round keeps an earlier round's line from counting as this round's
		// reason.
		LogCapture log;
		Ref<ProgramResourceDx9> read = checkedCast<ProgramResourceDx9>(readBinary(damaged));
		if (!read)
		{
			EXPECT_FALSE(log.lines().empty()) << "round " << round;
			++refused;
			continue;
		}
		// Values that parse can still be unusable, for instance in how the tables fit together, so
		// creating the program is a second point of refusal with its own message.
		if (m_renderSystem->createProgram(read))
			++made;
		else
		{
			EXPECT_TRUE(anyStartsWith(log.lines(), L"Unable to create program; ")) << "round " << round;
			++refused;
		}
	}
	EXPECT_GT(refused, 0);
	// Each round ends in exactly one of the two counts. At least one refusal is demanded above,
	// but no success, since random damage promises none.
	EXPECT_EQ(made + refused, 600);
}

}

}
