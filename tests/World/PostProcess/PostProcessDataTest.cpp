/*
 * Checks that post-process settings survive a round trip in either serialized form, that a target
 * format without a stored form is refused, and that XML marked as version 0 still loads. The tests
 * that look at the stored form get it as text from one helper, then search it or edit it and read
 * it back.
 */
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "World/PostProcess/PostProcessDefineTarget.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/WorldTestSupport.h"

namespace korvane::world::test
{
namespace
{

// Serializes into a local buffer and returns a copy of its bytes as text. A failed write is
// recorded as a test failure, but whatever was written by then is still returned.
std::string toXml(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
	EXPECT_TRUE(xml::XmlSerializer(stream).writeObject(object));
	return std::string(buffer.begin(), buffer.end());
}

}

TEST(PostProcessDataTest, SettingsKeepTheirDefinitionsAndStepsInBothForms)
{
	Ref<PostProcessDefineTarget> define = new PostProcessDefineTarget();
	define->m_id = 4;
	define->m_width = 16;
	define->m_screenDenom = 2;
	define->m_format = render::TfR16G16B16A16F;
	define->m_depthStencil = true;
	define->m_multiSample = 4;
	Ref<PostProcessStepSetTarget> setTarget = new PostProcessStepSetTarget();
	setTarget->m_target = 4;
	Ref<PostProcessStepSimple> simple = new PostProcessStepSimple();
	simple->m_sources = { { L"Frame", -1, 0 }, { L"Velocity", -3, 1 } };
	Ref<PostProcessSettings> settings = new PostProcessSettings(refArray<PostProcessDefine>({ define }), refArray<PostProcessStep>({ setTarget, simple }), true);

	for (bool xml : { false, true })
	{
		SCOPED_TRACE(xml);
		Ref<PostProcessSettings> read = korvane::test::roundTrip<PostProcessSettings>(settings, xml);
		ASSERT_TRUE(read);
		EXPECT_TRUE(read->getRequireHighRange());
		ASSERT_EQ(1u, read->getDefinitions().size());
		// Definitions and steps are held by base type, so the cast also shows that the concrete
		// class was restored.
		Ref<PostProcessDefineTarget> readDefine = checkedCast<PostProcessDefineTarget>(read->getDefinitions()[0]);
		ASSERT_TRUE(readDefine);
		EXPECT_EQ(4u, readDefine->m_id);
		EXPECT_EQ(16u, readDefine->m_width);
		EXPECT_EQ(2u, readDefine->m_screenDenom);
		EXPECT_EQ(render::TfR16G16B16A16F, readDefine->m_format);
		EXPECT_TRUE(readDefine->m_depthStencil);
		EXPECT_EQ(4, readDefine->m_multiSample);
		ASSERT_EQ(2u, read->getSteps().size());
		EXPECT_EQ(4, checkedCast<PostProcessStepSetTarget>(read->getSteps()[0])->m_target);
		Ref<PostProcessStepSimple> readSimple = checkedCast<PostProcessStepSimple>(read->getSteps()[1]);
		ASSERT_TRUE(readSimple);
		ASSERT_EQ(2u, readSimple->m_sources.size());
		EXPECT_EQ(L"Velocity", readSimple->m_sources[1].param);
		EXPECT_EQ(-3, readSimple->m_sources[1].source);
		EXPECT_EQ(1u, readSimple->m_sources[1].index);
	}

	// The format is stored by its name.
	EXPECT_NE(std::string::npos, toXml(define).find(">TfR16G16B16A16F<"));
}

TEST(PostProcessDataTest, OnlyTheSixStorableFormatsAreWritten)
{
	Ref<PostProcessDefineTarget> define = new PostProcessDefineTarget();
	define->m_format = render::TfDXT1;
	std::vector<uint8_t> buffer;
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
	// The refusal has to reach the caller as a false result from the writer.
	EXPECT_FALSE(BinarySerializer(stream).writeObject(define));
}

TEST(PostProcessDataTest, VersionZeroSettingsHaveNoHighRangeMember)
{
	// The flag is written as true so that the false read at the end cannot come from a stored
	// value.
	Ref<PostProcessSettings> settings = new PostProcessSettings({}, {}, true);
	std::string text = toXml(settings);
	// The search starts at the settings' own name, so a version attribute earlier in the text is
	// not picked up.
	const size_t version = text.find("version=\"1\"", text.find("PostProcessSettings"));
	const size_t begin = text.find("<requireHighRange>");
	const size_t end = text.find("</requireHighRange>");
	ASSERT_NE(std::string::npos, version);
	ASSERT_NE(std::string::npos, begin);
	ASSERT_NE(std::string::npos, end);
	// 19 is the length of the closing tag, so the whole element goes. The version attribute stands
	// before it, which keeps that offset valid after the erase; its text is 11 characters long.
	text.erase(begin, end + 19 - begin);
	text.replace(version, 11, "version=\"0\"");

	Ref<PostProcessSettings> read = korvane::test::readXml<PostProcessSettings>(text);
	ASSERT_TRUE(read);
	EXPECT_FALSE(read->getRequireHighRange());
}

}
