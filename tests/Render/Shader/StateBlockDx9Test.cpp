/*
 * Checks how a Direct3D 9 state block records render and sampler states, and how it is stored in
 * binary. Setting a state again replaces its value, and the opaque flag follows the alpha blend
 * state. The stored form is compared with bytes put together by hand, so writer and reader are
 * each held to a fixed layout and not just to each other. Version 1 data ends with the opaque
 * flag, while version 0 data lacks it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Common/ByteWriter.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Platform/D3d9/D3d9Types.h"
#include "Render/Dx9/StateBlockDx9.h"

namespace korvane::render::test
{
namespace
{

using Bytes = std::vector<uint8_t>;
using Pairs = StateBlockDx9::StateList;

// The binary form of a block of one render state and one sampler state, written by hand.
Bytes handMadeBlock(int32_t version, bool withOpaque, bool opaque)
{
	korvane::test::ByteWriter out;
	const std::string type = "korvane.render.StateBlockDx9";
	// The object header comes first and ends with the class name, its length in front and no
	// terminator; the class version follows.
	out << uint8_t(0x00) << uint64_t(1) << uint32_t(type.size());
	out.append(type);
	out << version;
	out << uint32_t(1) << uint32_t(D3DRS_ALPHABLENDENABLE) << uint32_t(1); // renderStates
	// One sampler, number 2, with a list of one pair: state 5 has the value 3. This matches
	// setSamplerState(2, 5, 3).
	out << uint32_t(1) << uint32_t(2) << uint32_t(1) << uint32_t(5) << uint32_t(3); // samplerStates
	// Pass false for version 0, whose data ends after the sampler states.
	if (withOpaque)
		out << uint8_t(opaque ? 1 : 0);
	return out.bytes();
}

Ref<StateBlockDx9> readBlock(const Bytes& bytes)
{
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	return checkedCast<StateBlockDx9>(serializer.readObject());
}

}

TEST(StateBlockDx9SerializeTest, SettingAStateAgainReplacesItsValueInPlace)
{
	StateBlockDx9 block;
	block.setRenderState(D3DRS_ALPHABLENDENABLE, 1);
	EXPECT_FALSE(block.isOpaque());
	block.setRenderState(D3DRS_ZENABLE, 1);
	block.setRenderState(D3DRS_ALPHABLENDENABLE, 0);
	EXPECT_TRUE(block.isOpaque());
	// Setting alpha blending a second time changes the value but not the position: it stays ahead
	// of the Z state that was set after it.
	EXPECT_EQ(block.getRenderStates(), (Pairs{ { D3DRS_ALPHABLENDENABLE, 0 }, { D3DRS_ZENABLE, 1 } }));

	block.setSamplerState(3, 5, 2);
	block.setSamplerState(0, 6, 1);
	block.setSamplerState(3, 7, 3);
	block.setSamplerState(3, 5, 4);
	ASSERT_EQ(block.getSamplerStates().size(), 2u);
	// Samplers are ordered by number and not by first use: 3 was set before 0, yet 0 comes first.
	EXPECT_EQ(block.getSamplerStates().begin()->first, 0u);
	// State 5 of sampler 3 went from 2 to 4 and kept its place ahead of state 7, as render states
	// do.
	EXPECT_EQ(block.getSamplerStates().at(3), (Pairs{ { 5, 4 }, { 7, 3 } }));
}

TEST(StateBlockDx9SerializeTest, CopiesCarryEveryField)
{
	StateBlockDx9 block;
	// Turns the opaque flag away from its default of true, so a copy that left the flag out would
	// be noticed.
	block.setRenderState(D3DRS_ALPHABLENDENABLE, 1);
	block.setSamplerState(1, 2, 3);
	StateBlockDx9 copy(block);
	StateBlockDx9 assigned;
	assigned = block;
	for (const StateBlockDx9* b : { &copy, &assigned })
	{
		EXPECT_FALSE(b->isOpaque());
		EXPECT_EQ(b->getRenderStates(), block.getRenderStates());
		EXPECT_EQ(b->getSamplerStates(), block.getSamplerStates());
	}
}

TEST(StateBlockDx9SerializeTest, WrittenAsAnObjectItCarriesOpaque)
{
	Ref<StateBlockDx9> block = new StateBlockDx9();
	block->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
	block->setSamplerState(2, 5, 3);

	Bytes bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	ASSERT_TRUE(serializer.writeObject(block));
	// A byte-for-byte comparison also catches a layout change made in writer and reader together,
	// which a round trip alone would let through.
	EXPECT_EQ(bytes, handMadeBlock(1, true, false));

	Ref<StateBlockDx9> read = readBlock(bytes);
	ASSERT_TRUE(read);
	EXPECT_FALSE(read->isOpaque());
	EXPECT_EQ(read->getRenderStates(), block->getRenderStates());
	EXPECT_EQ(read->getSamplerStates(), block->getSamplerStates());
}

TEST(StateBlockDx9SerializeTest, VersionZeroDataHasNoOpaqueAndReadsAsOpaque)
{
	// Alpha blending is on in the stored states, yet version 0 carries no flag: the default stands.
	Ref<StateBlockDx9> read = readBlock(handMadeBlock(0, false, false));
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->isOpaque());
	EXPECT_EQ(read->getRenderStates(), (Pairs{ { D3DRS_ALPHABLENDENABLE, 1 } }));

	StateBlockDx9 block;
	block.setRenderState(D3DRS_ALPHABLENDENABLE, 1);
	Bytes bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	// Writes the members alone, without the object header, as if the class were at version 0.
	ASSERT_TRUE(serializer.serializeObject(&block, 0));
	// That is 16 bytes; a written flag would make it 17.
	EXPECT_EQ(bytes.size(), 4u + 8u + 4u); // render state count and pair, sampler count, no flag byte
}

}
