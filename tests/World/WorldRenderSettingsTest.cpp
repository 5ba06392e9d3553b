/*
 * Checks the defaults of the world render settings and how they are read back from data of several
 * type versions. A current object goes through both the binary and the XML form and must come back
 * equal. Older data comes from a version 3 XML text and from a version 1 binary stream, which
 * SettingsVersion1 writes under a name that is then patched in the buffer to the real one. Members
 * that the stored version does not cover must keep their defaults.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include "Core/Serialization/ISerializer.h"
#include "World/WorldRenderSettings.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

/*! Writes the member set of stored version 1 settings; its type name has the length of the real
 * one, so the binary form can be renamed in place.
 */
class SettingsVersion1 : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Good for writing only: the members are locals, so values read into them would be lost on
	// return. Each value that the real class still has differs from its default there, so a member
	// that was not read shows up. The && chain stops at the first member that fails.
	bool serialize(ISerializer& s) override
	{
		float nearZ = 2.0f, farZ = 300.0f, cascadingLambda = 0.5f, shadowFarZ = 75.0f, bias = 0.25f;
		bool depth = false, velocity = true, shadows = true;
		int32_t slices = 4, resolution = 2048;
		return s >> Member<float>(L"viewNearZ", nearZ) && s >> Member<float>(L"viewFarZ", farZ) &&
			s >> Member<bool>(L"depthPassEnabled", depth) && s >> Member<bool>(L"velocityPassEnable", velocity) &&
			s >> Member<bool>(L"shadowsEnabled", shadows) && s >> Member<int32_t>(L"shadowCascadingSlices", slices) &&
			s >> Member<float>(L"shadowCascadingLambda", cascadingLambda) && s >> Member<float>(L"shadowFarZ", shadowFarZ) &&
			s >> Member<int32_t>(L"shadowMapResolution", resolution) && s >> Member<float>(L"shadowMapBias", bias);
	}
};

// Registered as version 1, while the real class stands at 5. The name differs from the real one
// only in its last letter.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.WorldRenderSettingX", 1, SettingsVersion1, ISerializable)

TEST(WorldRenderSettingsTest, DefaultsAndTypeRecord)
{
	const WorldRenderSettings settings;
	EXPECT_EQ(1.0f, settings.m_viewNearZ);
	EXPECT_EQ(100.0f, settings.m_viewFarZ);
	EXPECT_TRUE(settings.m_depthPassEnabled);
	EXPECT_FALSE(settings.m_velocityPassEnable);
	EXPECT_FALSE(settings.m_shadowsEnabled);
	EXPECT_EQ(WorldRenderSettings::SpUniform, settings.m_shadowsProjection);
	EXPECT_EQ(WorldRenderSettings::SqMedium, settings.m_shadowsQuality);
	EXPECT_FALSE(settings.m_ssaoEnabled);
	EXPECT_EQ(100.0f, settings.m_shadowFarZ);
	EXPECT_EQ(1024, settings.m_shadowMapResolution);
	EXPECT_EQ(0.001f, settings.m_shadowMapBias);

	const TypeInfo& type = WorldRenderSettings::getClassTypeInfo();
	EXPECT_EQ(std::wstring(L"korvane.world.WorldRenderSettings"), type.getName());
	EXPECT_EQ(5, type.getVersion());
	EXPECT_FALSE(type.isEditable());
	EXPECT_NE(nullptr, type.getInstanceFactory());
}

TEST(WorldRenderSettingsTest, WrittenNowReadsBackEqualWithoutCascadingMembers)
{
	// Each member is set away from its default, so one left out of serialization would come back
	// changed. The fractions are exact in binary, which allows plain equality after the text form
	// too.
	Ref<WorldRenderSettings> settings = new WorldRenderSettings();
	settings->m_viewNearZ = 0.5f;
	settings->m_viewFarZ = 250.0f;
	settings->m_depthPassEnabled = false;
	settings->m_velocityPassEnable = true;
	settings->m_shadowsEnabled = true;
	settings->m_shadowsProjection = WorldRenderSettings::SpLiSP;
	settings->m_shadowsQuality = WorldRenderSettings::SqHigh;
	settings->m_ssaoEnabled = true;
	settings->m_shadowFarZ = 40.0f;
	settings->m_shadowMapResolution = 2048;
	settings->m_shadowMapBias = -0.125f;
	for (const bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<WorldRenderSettings> read = test::roundTrip<WorldRenderSettings>(settings, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(0.5f, read->m_viewNearZ);
		EXPECT_EQ(250.0f, read->m_viewFarZ);
		EXPECT_FALSE(read->m_depthPassEnabled);
		EXPECT_TRUE(read->m_velocityPassEnable);
		EXPECT_TRUE(read->m_shadowsEnabled);
		EXPECT_EQ(WorldRenderSettings::SpLiSP, read->m_shadowsProjection);
		EXPECT_EQ(WorldRenderSettings::SqHigh, read->m_shadowsQuality);
		EXPECT_TRUE(read->m_ssaoEnabled);
		EXPECT_EQ(40.0f, read->m_shadowFarZ);
		EXPECT_EQ(2048, read->m_shadowMapResolution);
		EXPECT_EQ(-0.125f, read->m_shadowMapBias);
	}

	std::vector<uint8_t> buffer;
	{
		// The inner block releases the stream before the buffer is turned into text.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(xml::XmlSerializer(stream).writeObject(settings));
	}
	const std::string text(buffer.begin(), buffer.end());
	EXPECT_NE(std::string::npos, text.find("version=\"5\""));
	// The projection is stored by enumerator name, not by number.
	EXPECT_NE(std::string::npos, text.find("<shadowsProjection>SpLiSP</shadowsProjection>"));
	// This prefix covers both dropped members, shadowCascadingSlices and shadowCascadingLambda.
	EXPECT_EQ(std::string::npos, text.find("shadowCascading"));
}

TEST(WorldRenderSettingsTest, VersionThreeReadsSsaoButNotQualityOrProjection)
{
	// The text holds a projection and a quality that differ from the defaults, so a reader that
	// took them in spite of version 3 would be caught.
	Ref<WorldRenderSettings> read = test::readXml<WorldRenderSettings>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.world.WorldRenderSettings\" version=\"3\">\n"
		"<viewNearZ>0.25</viewNearZ><viewFarZ>80</viewFarZ><depthPassEnabled>true</depthPassEnabled>\n"
		"<velocityPassEnable>true</velocityPassEnable><shadowsEnabled>true</shadowsEnabled>\n"
		"<shadowsProjection>SpBox</shadowsProjection><shadowsQuality>SqLow</shadowsQuality>\n"
		"<ssaoEnabled>true</ssaoEnabled><shadowFarZ>60</shadowFarZ>\n"
		"<shadowMapResolution>512</shadowMapResolution><shadowMapBias>0.5</shadowMapBias>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->m_ssaoEnabled);
	EXPECT_EQ(WorldRenderSettings::SqMedium, read->m_shadowsQuality);
	EXPECT_EQ(WorldRenderSettings::SpUniform, read->m_shadowsProjection);
	// Members around the ignored elements still get their stored values; the resolution and the
	// bias stand after them in the text.
	EXPECT_EQ(0.25f, read->m_viewNearZ);
	EXPECT_EQ(512, read->m_shadowMapResolution);
	EXPECT_EQ(0.5f, read->m_shadowMapBias);
}

TEST(WorldRenderSettingsTest, VersionOneBinaryDropsCascadingMembers)
{
	std::vector<uint8_t> buffer;
	{
		Ref<SettingsVersion1> old = new SettingsVersion1();
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(BinarySerializer(stream).writeObject(old));
	}
	// Rename the stored class to the real settings class.
	const std::string from = "korvane.world.WorldRenderSettingX", to = "korvane.world.WorldRenderSettings";
	auto at = std::search(buffer.begin(), buffer.end(), from.begin(), from.end());
	ASSERT_NE(buffer.end(), at);
	// Both names have 33 characters, so no later byte moves and a stored length, if there is one,
	// still fits.
	std::copy(to.begin(), to.end(), at);

	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<WorldRenderSettings> read = checkedCast<WorldRenderSettings>(BinarySerializer(stream).readObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(2.0f, read->m_viewNearZ);
	EXPECT_EQ(300.0f, read->m_viewFarZ);
	EXPECT_FALSE(read->m_depthPassEnabled);
	EXPECT_TRUE(read->m_velocityPassEnable);
	EXPECT_TRUE(read->m_shadowsEnabled);
	// These three follow the cascading members in the stream, so the right values show that both
	// were read past and not taken for shadowFarZ.
	EXPECT_EQ(75.0f, read->m_shadowFarZ);
	EXPECT_EQ(2048, read->m_shadowMapResolution);
	EXPECT_EQ(0.25f, read->m_shadowMapBias);
	// Version 1 did not write these members, so the defaults remain.
	EXPECT_FALSE(read->m_ssaoEnabled);
	EXPECT_EQ(WorldRenderSettings::SqMedium, read->m_shadowsQuality);
}

}
}
