/*
 * Drives a Shader without a device: fake programs and a fake view write their calls into one
 * journal, which the tests compare with expected lines. The switches' bits are masked by the
 * technique, and the result is looked up among the values of its combinations. That lookup happens
 * when a technique or a switch is set, not when a combination is added, so the order of calls in a
 * test matters. The last tests link textures by GUID and see them arrive at the next draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Resource/TextureLinker.h"
#include "ShaderTestFakes.h"

namespace korvane::render::test
{
namespace
{

using Journal = std::vector<std::string>;

// The prefix sets these names apart from parameter names used elsewhere in the process. Each char
// is widened on its own, so names must be ASCII.
int32_t handle(const char* name)
{
	return getParameterHandle(L"ShaderTest." + std::wstring(name, name + std::strlen(name)));
}

class ShaderTest : public ::testing::Test
{
protected:
	Ref<FakeProgram> program(const char* name) { return new FakeProgram(&journal, name); }

	void addCombination(int32_t technique, uint32_t value, const char* name)
	{
		// Asking again for a known technique gives the one already there, so repeated calls add to
		// its combinations. A null name adds a combination without a program.
		shader->addTechnique(technique).combinations.push_back({ value, name ? program(name) : nullptr });
	}

	std::string current() const
	{
		// The cast is unchecked; it holds because the programs in these tests come from program().
		auto* fake = static_cast<FakeProgram*>(shader->getCurrentProgram());
		return fake ? fake->getName() : "none";
	}

	// Declared before the shader and the view so that it is destroyed after them: the view and the
	// programs keep a plain pointer to it.
	Journal journal;
	Ref<Shader> shader = new Shader();
	FakeRenderView view{ &journal };
};

Primitives triangles(int32_t count)
{
	Primitives primitives;
	primitives.count = count;
	return primitives;
}

}

TEST_F(ShaderTest, MaskZeroTakesTheCombinationOfValueZero)
{
	const int32_t technique = handle("MaskZero");
	shader->setParameterBit(handle("Switch"), 1);
	addCombination(technique, 1, "one");
	addCombination(technique, 0, "zero");
	// The switch makes the combination 1, but 1 & 0 = 0 is what is looked up, so "zero" wins
	// although "one" was added first. getCombination() still reports the unmasked 1.
	shader->setCombination(handle("Switch"), true);
	shader->setTechnique(technique);
	EXPECT_EQ(shader->getCombination(), 1u);
	EXPECT_EQ(current(), "zero");
}

TEST_F(ShaderTest, MaskedCombinationWithoutProgramDrawsNothing)
{
	const int32_t technique = handle("Masked");
	shader->setParameterBit(handle("Bit0"), 1);
	shader->setParameterBit(handle("Bit1"), 2);
	addCombination(technique, 0, "zero");
	addCombination(technique, 6, "six");
	shader->addTechnique(technique).mask = 6;
	shader->setTechnique(technique);
	EXPECT_EQ(current(), "zero");

	// Switches give 0b0011; masked by 0b0110 the key is 0b0010, which no combination has.
	shader->setCombination(handle("Bit0"), true);
	shader->setCombination(handle("Bit1"), true);
	EXPECT_EQ(shader->getCombination(), 3u);
	EXPECT_EQ(current(), "none");
	// With no current program the draw does not reach the view either, and the parameter is
	// dropped without an error.
	shader->draw(&view, triangles(2));
	shader->setVectorParameter(handle("Value"), Vector4::zero());
	EXPECT_TRUE(journal.empty());

	addCombination(technique, 2, "two");
	// Bit0 lies outside the mask, so the key is 2 before and after this call; the call is here to
	// select again and find the new program.
	shader->setCombination(handle("Bit0"), false);
	EXPECT_EQ(current(), "two");
}

TEST_F(ShaderTest, UnknownSwitchChangesNothingButSelectsAgain)
{
	const int32_t technique = handle("Unknown");
	shader->setParameterBit(handle("Known"), 1);
	shader->addTechnique(technique).mask = 1;
	shader->setTechnique(technique);
	shader->setCombination(handle("Known"), true);
	EXPECT_EQ(current(), "none");

	// The program added after the last selection is found only when something selects again.
	addCombination(technique, 1, "one");
	EXPECT_EQ(current(), "none");
	// An undeclared switch has bit 0, so the combination stays 1, yet the lookup runs again.
	shader->setCombination(handle("NeverDeclared"), true);
	EXPECT_EQ(shader->getCombination(), 1u);
	EXPECT_EQ(shader->getParameterBit(handle("NeverDeclared")), 0u);
	EXPECT_EQ(current(), "one");
}

TEST_F(ShaderTest, FirstOfEqualCombinationsWinsAndUnknownTechniqueSelectsNone)
{
	const int32_t technique = handle("Twice");
	addCombination(technique, 0, "first");
	addCombination(technique, 0, "second");
	EXPECT_TRUE(shader->hasTechnique(technique));
	EXPECT_FALSE(shader->hasTechnique(handle("Absent")));
	shader->setTechnique(technique);
	EXPECT_EQ(current(), "first");
	// An unknown technique clears the selection rather than keeping the previous program.
	shader->setTechnique(handle("Absent"));
	EXPECT_EQ(current(), "none");
}

TEST_F(ShaderTest, DrawHandsTexturesInHandleOrderThenDraws)
{
	const int32_t technique = handle("Draw");
	addCombination(technique, 0, "p");
	shader->setTechnique(technique);

	Ref<FakeTexture> texture = new FakeTexture();
	const int32_t low = handle("TextureLow");
	const int32_t high = handle("TextureHigh");
	// The test sets the higher handle first, so the order of the draw shows sorting only if this
	// holds.
	ASSERT_LT(low, high);
	shader->setTextureParameter(high, resource::ResourceRef<ITexture>(texture.ptr()));
	// A reference that cannot be resolved (a GUID never bound) gives the program no texture.
	shader->setTextureParameter(L"ShaderTest.TextureLow", resource::ResourceRef<ITexture>(Guid(L"{00000000-0000-0000-0000-000000000001}")));
	shader->setFloatParameter(handle("F"), 1.0f);
	shader->setStencilReference(3);
	shader->draw(&view, triangles(5));

	// The float and the stencil reference reach the program when they are set. Textures wait in
	// the shader until the draw, and go in before the view gets the program.
	const Journal expected = { "p float " + std::to_string(handle("F")), "p stencil 3", "p no texture " + std::to_string(low),
		"p texture " + std::to_string(high), "view program p", "view draw 5" };
	EXPECT_EQ(journal, expected);
}

TEST_F(ShaderTest, ForwardersReachTheCurrentProgramOnly)
{
	const int32_t technique = handle("Forward");
	shader->setParameterBit(handle("Alternative"), 4);
	shader->addTechnique(technique).mask = 4;
	addCombination(technique, 0, "a");
	addCombination(technique, 4, "b");
	shader->setTechnique(technique);

	const Vector4 vectors[2];
	const Matrix44 matrices[3];
	const float floats[4] = {};
	shader->setFloatArrayParameter(1, floats, 4);
	shader->setVectorArrayParameter(2, vectors, 2);
	// The switch gives 4 & 4 = 4 and selects "b". The arrays set before went to "a" and are not
	// repeated for "b".
	shader->setCombination(handle("Alternative"), true);
	shader->setMatrixParameter(3, matrices[0]);
	shader->setMatrixArrayParameter(4, matrices, 3);
	const Journal expected = { "a floats 1 4", "a vectors 2 2", "b matrix 3", "b matrices 4 3" };
	EXPECT_EQ(journal, expected);
}

TEST_F(ShaderTest, DestroyDropsProgramsAndKeepsTexturesAndSwitches)
{
	const int32_t technique = handle("Destroy");
	addCombination(technique, 0, "p");
	addCombination(technique, 1, "q");
	addCombination(technique, 2, nullptr);
	shader->setParameterBit(handle("Kept"), 8);
	Ref<FakeTexture> texture = new FakeTexture();
	shader->setTextureParameter(handle("KeptTexture"), resource::ResourceRef<ITexture>(texture.ptr()));
	shader->setTechnique(technique);

	shader->destroy();
	// The combination without a program is passed over, so two programs give two lines.
	EXPECT_EQ(journal, (Journal{ "p destroy", "q destroy" }));
	EXPECT_EQ(current(), "none");
	EXPECT_FALSE(shader->hasTechnique(technique));
	EXPECT_EQ(shader->getParameterBit(handle("Kept")), 8u);

	journal.clear();
	addCombination(technique, 0, "r");
	shader->setTechnique(technique);
	shader->draw(&view, triangles(1));
	// The texture set before destroy() reaches a program added after it, with no need to set it
	// again.
	EXPECT_EQ(journal, (Journal{ "r texture " + std::to_string(handle("KeptTexture")), "view program r", "view draw 1" }));
}

namespace
{

// Hands out a texture for the GUIDs it knows, counting what it was asked.
class MapReader : public TextureLinker::TextureReader
{
public:
	resource::ResourceRef<ITexture> read(const Guid& guid) override
	{
		// Noted before the search, so GUIDs that are not known count as well.
		asked.push_back(guid);
		for (const Guid& known : knows)
		{
			if (known == guid)
				return resource::ResourceRef<ITexture>(texture.ptr());
		}
		return resource::ResourceRef<ITexture>();
	}

	std::vector<Guid> knows;
	std::vector<Guid> asked;
	Ref<FakeTexture> texture = new FakeTexture();
};

}

TEST(TextureLinkerTest, ParameterNameIsTheGuidBytesInHexadecimal)
{
	uint8_t bytes[16];
	for (int i = 0; i < 16; ++i)
		bytes[i] = uint8_t(i);
	EXPECT_EQ(getParameterNameFromGuid(Guid(bytes)), L"pmg_000102030405060708090A0B0C0D0E0F");
	// The digits keep the order of the GUID's text; the first three groups are not byte-swapped.
	EXPECT_EQ(getParameterNameFromGuid(Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}")), L"pmg_0123456789ABCDEF0123456789ABCDEF");
}

TEST_F(ShaderTest, LinkerStoresBoundTexturesOnceUnderTheirNames)
{
	const Guid known = Guid(L"{11111111-2222-3333-4444-555555555555}");
	const Guid unknown = Guid(L"{99999999-2222-3333-4444-555555555555}");
	Ref<ShaderResource> resource = new ShaderResource();
	MapReader reader;
	reader.knows = { known };
	TextureLinker linker(&reader);

	const int32_t technique = handle("Link");
	addCombination(technique, 0, "p");
	shader->setTechnique(technique);
	// A resource without textures links successfully and stores nothing.
	EXPECT_TRUE(linker.link(*resource, *shader));
	shader->draw(&view, triangles(1));
	EXPECT_EQ(journal, (Journal{ "view program p", "view draw 1" }));

	resource->textures() = { known, unknown, known };
	journal.clear();
	EXPECT_TRUE(linker.link(*resource, *shader));
	EXPECT_EQ(reader.asked.size(), 3u);
	shader->draw(&view, triangles(1));
	const int32_t knownHandle = getParameterHandle(getParameterNameFromGuid(known));
	// The repeated GUID is read twice but maps to one name, hence one texture line. The unknown
	// one leaves no line, not even "no texture", and link() still succeeds.
	EXPECT_EQ(journal, (Journal{ "p texture " + std::to_string(knownHandle), "view program p", "view draw 1" }));
}

}
