/*
 * Checks the remote database messages byte by byte, in both directions. Requests are encoded with
 * the product's BinarySerializer and compared with bytes built by WireWriter, while replies built
 * by hand are decoded with that serializer and checked through their getters. A reply that cannot
 * be read comes back as an empty Ref, which is what the failure cases test for.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Remote/Messages/DbmClose.h"
#include "Database/Remote/Messages/DbmCreateInstance.h"
#include "Database/Remote/Messages/DbmGetBus.h"
#include "Database/Remote/Messages/DbmGetEventResult.h"
#include "Database/Remote/Messages/DbmGetRootGroup.h"
#include "Database/Remote/Messages/DbmOpen.h"
#include "Database/Remote/Messages/DbmPutEvent.h"
#include "Database/Remote/Messages/MsgHandleArrayResult.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Database/Remote/Messages/MsgStringArrayResult.h"
#include "Database/Remote/Messages/StmReadResult.h"
#include "Database/Remote/Messages/StmWrite.h"
#include "RemoteWire.h"

namespace korvane::db
{
namespace
{

std::vector<uint8_t> encode(IMessage* message)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	BinarySerializer serializer(stream);
	EXPECT_TRUE(serializer.writeObject(message));
	return stream->getBuffer();
}

// The bytes are taken by value because the stream works on a pointer to them, and the parameter
// lives until the object has been read. An empty Ref comes back when reading fails.
template <typename T>
Ref<T> decode(std::vector<uint8_t> bytes)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, true, false);
	BinarySerializer serializer(stream);
	return checkedCast<T>(serializer.readObject());
}

}

TEST(RemoteMessageTest, EveryMessageClassIsRegisteredWithAFactory)
{
	const char* const names[] = {
		"DbmOpen", "DbmClose", "DbmGetBus", "DbmGetRootGroup", "DbmGetGroupName", "DbmRenameGroup", "DbmRemoveGroup",
		"DbmCreateGroup", "DbmCreateInstance", "DbmGetChildGroups", "DbmGetChildInstances", "DbmGetInstancePrimaryType",
		"DbmOpenTransaction", "DbmCommitTransaction", "DbmCloseTransaction", "DbmGetInstanceName", "DbmSetInstanceName",
		"DbmGetInstanceGuid", "DbmSetInstanceGuid", "DbmRemoveInstance", "DbmReadObject", "DbmWriteObject", "DbmGetDataNames",
		"DbmReadData", "DbmWriteData", "DbmPutEvent", "DbmGetEvent", "StmGetStat", "StmSeek", "StmRead", "StmWrite", "StmClose",
		"CnmReleaseObject", "MsgStatus", "MsgHandleResult", "MsgHandleArrayResult", "MsgStringResult", "MsgStringArrayResult",
		"MsgGuidResult", "MsgIntResult", "DbmGetEventResult", "DbmReadObjectResult", "DbmWriteObjectResult", "StmStatResult",
		"StmReadResult", "StmWriteResult",
	};
	EXPECT_EQ(std::size(names), 46u);
	for (const char* name : names)
	{
		const std::wstring typeName = L"korvane.db." + std::wstring(name, name + std::strlen(name));
		const TypeInfo* type = TypeInfo::find(typeName);
		// ASSERT, because the lines below dereference the type; the streamed name tells which one
		// is missing.
		ASSERT_NE(type, nullptr) << name;
		EXPECT_EQ(type->getBase(), &IMessage::getClassTypeInfo()) << name;
		EXPECT_EQ(type->getVersion(), 0) << name;
		EXPECT_FALSE(type->isEditable()) << name;
		EXPECT_TRUE(checkedCast<IMessage>(type->createInstance())) << name;
	}
	EXPECT_EQ(IMessage::getClassTypeInfo().getInstanceFactory(), nullptr);
	EXPECT_EQ(IMessage::getClassTypeInfo().getBase(), &ISerializable::getClassTypeInfo());
}

TEST(RemoteMessageTest, StatusReplyIsFortyOneBytes)
{
	// 00; object 1 as 64 bits; the type name's length and text; version 0; status 0.
	std::vector<uint8_t> bytes = { 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0 };
	for (char c : std::string("korvane.db.MsgStatus"))
		bytes.push_back(uint8_t(c));
	// Four bytes of version at 33 to 36, then four of status at 37 to 40, so 13 + 20 + 8 = 41.
	bytes.insert(bytes.end(), { 0, 0, 0, 0, 0, 0, 0, 0 });
	ASSERT_EQ(bytes.size(), 41u);

	Ref<MsgStatus> status = decode<MsgStatus>(bytes);
	ASSERT_TRUE(status);
	EXPECT_EQ(status->getStatus(), 0);

	// Sets the lowest and the highest status byte: 0xFE at 37 and 0xFF at 40 read as 0xFF0000FE,
	// or -16776962, which pins the little-endian order and shows that the sign survives.
	bytes[37] = 0xFE;
	bytes[40] = 0xFF;
	status = decode<MsgStatus>(bytes);
	ASSERT_TRUE(status);
	EXPECT_EQ(status->getStatus(), int32_t(0xFF0000FE));
}

TEST(RemoteMessageTest, RequestsWithoutMembersEndAfterTheirVersion)
{
	DbmClose close;
	DbmGetBus getBus;
	DbmGetRootGroup getRootGroup;
	// Everything but the type name takes 17 bytes: 1 + 8 + 4 before it and 4 of version after it.
	// "korvane.db.DbmClose" has 19 characters, so 36; the other two names have 20 and 26.
	EXPECT_EQ(encode(&close).size(), 36u);
	EXPECT_EQ(encode(&getBus).size(), 37u);
	EXPECT_EQ(encode(&getRootGroup).size(), 43u);
	EXPECT_EQ(encode(&close), remotetest::WireWriter("korvane.db.DbmClose").data());
}

TEST(RemoteMessageTest, RequestMembersInOrder)
{
	DbmOpen emptyName(L"");
	EXPECT_EQ(encode(&emptyName), remotetest::WireWriter("korvane.db.DbmOpen").u32(0).data());

	// "Å" is two bytes of UTF-8.
	DbmOpen named(L"N\u00C5");
	EXPECT_EQ(encode(&named), remotetest::WireWriter("korvane.db.DbmOpen").u32(3).u8('N').u8(0xC3).u8(0x85).data());

	// A default Guid shrinks to the single byte 0x00; no sixteen bytes follow it.
	DbmCreateInstance noGuid(7, L"a", Guid());
	std::vector<uint8_t> expected = remotetest::WireWriter("korvane.db.DbmCreateInstance").u32(7).u32(1).u8('a').u8(0x00).data();
	EXPECT_EQ(encode(&noGuid), expected);

	const Guid guid(L"{00112233-4455-6677-8899-AABBCCDDEEFF}");
	DbmPutEvent putEvent(9, 4, guid);
	// The flag and the sixteen bytes are spelled out instead of calling guid(), so the test also
	// pins their order: 0x11 * i gives 00, 11, 22 up to FF, just as the text form reads, with no
	// group swapped.
	expected = remotetest::WireWriter("korvane.db.DbmPutEvent").u32(9).i32(4).u8(0xFF).data();
	for (int i = 0; i < 16; ++i)
		expected.push_back(uint8_t(0x11 * i));
	EXPECT_EQ(encode(&putEvent), expected);

	const uint8_t three[] = { 0xA1, 0xB2, 0xC3 };
	// The size goes out twice, once as its own member and once as the block's count; readRequest
	// refuses a block where the two differ.
	StmWrite write(5, 3, three);
	EXPECT_EQ(encode(&write), remotetest::WireWriter("korvane.db.StmWrite").u32(5).i32(3).u32(3).bytes(three, 3).data());
}

TEST(RemoteMessageTest, ArrayReplies)
{
	Ref<MsgHandleArrayResult> none = decode<MsgHandleArrayResult>(remotetest::WireWriter("korvane.db.MsgHandleArrayResult").u32(0).data());
	ASSERT_TRUE(none);
	EXPECT_TRUE(none->getHandles().empty());

	Ref<MsgHandleArrayResult> three = decode<MsgHandleArrayResult>(
		remotetest::WireWriter("korvane.db.MsgHandleArrayResult").u32(3).u32(4).u32(9).u32(2).data());
	ASSERT_TRUE(three);
	EXPECT_EQ(three->getHandles(), (std::vector<uint32_t>{ 4, 9, 2 }));

	Ref<MsgStringArrayResult> names = decode<MsgStringArrayResult>(
		remotetest::WireWriter("korvane.db.MsgStringArrayResult").u32(2).text(L"Data").text(L"").data());
	ASSERT_TRUE(names);
	EXPECT_EQ(names->getNames(), (std::vector<std::wstring>{ L"Data", L"" }));

	// A count far beyond what arrived fails without making room for it first.
	EXPECT_FALSE(decode<MsgHandleArrayResult>(remotetest::WireWriter("korvane.db.MsgHandleArrayResult").u32(0xFFFFFFFFu).u32(1).data()));
}

TEST(RemoteMessageTest, ReadResultBlockCounts)
{
	// bytesSent is kept apart from blockCount so that a case can promise more bytes than it sends;
	// sizeRead matters only where read is true.
	struct Case
	{
		const char* what;
		int32_t blockSize;
		uint32_t blockCount;
		uint32_t bytesSent;
		bool read;
		int32_t sizeRead;
	};
	// The block's count may fall below blockSize, as 5 and 3 giving 3, but must not exceed it, and
	// 2048 is the largest blockSize accepted.
	const Case cases[] = {
		{ "both counts agree", 5, 5, 5, true, 5 },
		{ "a full block", 2048, 2048, 2048, true, 2048 },
		{ "an empty block", 0, 0, 0, true, 0 },
		{ "the block's count replaces a larger blockSize", 5, 3, 3, true, 3 },
		{ "block count above blockSize", 5, 10, 10, false, 0 },
		{ "blockSize above 2048", 3000, 3000, 3000, false, 0 },
		{ "negative blockSize", -1, 0, 0, false, 0 },
		{ "block shorter than its count", 5, 5, 2, false, 0 },
	};
	for (const Case& c : cases)
	{
		std::vector<uint8_t> block(c.bytesSent);
		// The bytes run 1, 4, 7 and so on and repeat only after 256, so a block read from a
		// slightly wrong offset does not match.
		for (size_t i = 0; i < block.size(); ++i)
			block[i] = uint8_t(i * 3 + 1);
		Ref<StmReadResult> result = decode<StmReadResult>(
			remotetest::WireWriter("korvane.db.StmReadResult").i32(c.blockSize).u32(c.blockCount).bytes(block.data(), block.size()).data());
		EXPECT_EQ(bool(result), c.read) << c.what;
		if (result)
		{
			EXPECT_EQ(result->getBlockSize(), c.sizeRead) << c.what;
			EXPECT_EQ(std::vector<uint8_t>(result->getBlock(), result->getBlock() + c.sizeRead),
				std::vector<uint8_t>(block.begin(), block.begin() + c.sizeRead)) << c.what;
		}
	}
}

TEST(RemoteMessageTest, MultiMemberReplyCutShortIsNoReply)
{
	// Only "haveEvent" arrived: the reply must not read as a pending event with default values.
	EXPECT_FALSE(decode<DbmGetEventResult>(remotetest::WireWriter("korvane.db.DbmGetEventResult").boolean(true).data()));
	EXPECT_FALSE(decode<StmReadResult>(remotetest::WireWriter("korvane.db.StmReadResult").data()));

	const Guid guid(L"{00112233-4455-6677-8899-AABBCCDDEEFF}");
	// True is sent as 0x01 here, where WireWriter::boolean sends 0xFF, so the reader has to accept
	// a value other than 0xFF.
	Ref<DbmGetEventResult> whole = decode<DbmGetEventResult>(
		remotetest::WireWriter("korvane.db.DbmGetEventResult").u8(0x01).i32(5).guid(guid).u8(0x00).data());
	ASSERT_TRUE(whole);
	EXPECT_TRUE(whole->getHaveEvent());
	EXPECT_EQ(whole->getEvent(), 5);
	EXPECT_EQ(whole->getEventId(), guid);
	EXPECT_FALSE(whole->getRemote());
}

}
