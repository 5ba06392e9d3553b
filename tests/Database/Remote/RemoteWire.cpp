/*
 * Writes and reads the message bytes by hand. WireWriter lays down the object header and then
 * appends whatever members the caller chains on, without checking them against the type.
 * readRequest goes the other way: it checks the header, looks the type up in a table of member
 * kinds and collects each member from the socket in that order. Integers are little-endian, and
 * strings carry their length in front, counted in UTF-8 bytes.
 */
#include "RemoteWire.h"

#include <cstring>
#include <map>
#include <sys/socket.h>
#include "Core/Io/Utf8Encoding.h"

namespace korvane::db::remotetest
{
namespace
{

// recv may deliver part of what was asked, so it is repeated; 0, the end of the connection, fails
// like an error. A size of 0 succeeds at once.
bool receiveExact(int handle, void* to, size_t size)
{
	size_t got = 0;
	while (got < size)
	{
		const ssize_t n = ::recv(handle, static_cast<char*>(to) + got, size - got, 0);
		if (n <= 0)
			return false;
		got += size_t(n);
	}
	return true;
}

template <typename T>
bool receiveValue(int handle, T& value)
{
	// Copies the bytes as they came, so the host has to be little-endian like the wire.
	return receiveExact(handle, &value, sizeof(T));
}

bool receiveText(int handle, std::wstring& out)
{
	uint32_t length;
	if (!receiveValue(handle, length) || length > 65536)
		return false;
	std::string bytes(length, '\0');
	if (!receiveExact(handle, bytes.data(), length))
		return false;
	out = core::utf8ToUtf16(bytes);
	return true;
}

// Members of each request: U u32, I i32, S string, G GUID, B block.
const std::map<std::string, std::string>& requestMembers()
{
	// A kind string also fixes how many entries readRequest stores: "USG" gives one number, one
	// text and one Guid. The server's indexing into those lists relies on it.
	static const std::map<std::string, std::string> members = {
		{ "korvane.db.DbmOpen", "S" }, { "korvane.db.DbmClose", "" }, { "korvane.db.DbmGetBus", "" },
		{ "korvane.db.DbmGetRootGroup", "" }, { "korvane.db.DbmGetGroupName", "U" }, { "korvane.db.DbmRenameGroup", "US" },
		{ "korvane.db.DbmRemoveGroup", "U" }, { "korvane.db.DbmCreateGroup", "US" }, { "korvane.db.DbmCreateInstance", "USG" },
		{ "korvane.db.DbmGetChildGroups", "U" }, { "korvane.db.DbmGetChildInstances", "U" },
		{ "korvane.db.DbmGetInstancePrimaryType", "U" }, { "korvane.db.DbmOpenTransaction", "U" },
		{ "korvane.db.DbmCommitTransaction", "U" }, { "korvane.db.DbmCloseTransaction", "U" },
		{ "korvane.db.DbmGetInstanceName", "U" }, { "korvane.db.DbmSetInstanceName", "US" },
		{ "korvane.db.DbmGetInstanceGuid", "U" }, { "korvane.db.DbmSetInstanceGuid", "UG" },
		{ "korvane.db.DbmRemoveInstance", "U" }, { "korvane.db.DbmReadObject", "U" }, { "korvane.db.DbmWriteObject", "US" },
		{ "korvane.db.DbmGetDataNames", "U" }, { "korvane.db.DbmReadData", "US" }, { "korvane.db.DbmWriteData", "US" },
		{ "korvane.db.DbmPutEvent", "UIG" }, { "korvane.db.DbmGetEvent", "U" }, { "korvane.db.StmGetStat", "U" },
		{ "korvane.db.StmSeek", "UII" }, { "korvane.db.StmRead", "UI" }, { "korvane.db.StmWrite", "UIB" },
		{ "korvane.db.StmClose", "U" }, { "korvane.db.CnmReleaseObject", "U" },
	};
	return members;
}

}

WireWriter::WireWriter(const std::string& typeName)
{
	u8(0x00);
	const uint64_t objectNumber = 1;
	bytes(&objectNumber, 8);
	u32(uint32_t(typeName.size()));
	bytes(typeName.data(), typeName.size());
	u32(0);
}

WireWriter& WireWriter::u8(uint8_t value)
{
	m_data.push_back(value);
	return *this;
}

WireWriter& WireWriter::u32(uint32_t value)
{
	// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
	for (int i = 0; i < 4; ++i)
		m_data.push_back(uint8_t(value >> (8 * i)));
	return *this;
}

WireWriter& WireWriter::text(const std::wstring& value)
{
	const std::string utf8 = core::utf16ToUtf8(value);
	u32(uint32_t(utf8.size()));
	return bytes(utf8.data(), utf8.size());
}

WireWriter& WireWriter::guid(const Guid& value)
{
	if (!value.isValid())
		return u8(0x00);
	u8(0xFF);
	return bytes(value.getData(), Guid::Size);
}

WireWriter& WireWriter::bytes(const void* data, size_t size)
{
	const uint8_t* from = static_cast<const uint8_t*>(data);
	m_data.insert(m_data.end(), from, from + size);
	return *this;
}

bool readRequest(int handle, WireRequest& out)
{
	// Callers reuse one WireRequest in a loop, so members left from the previous request would
	// otherwise stay in front of the new ones.
	out = WireRequest();
	uint8_t flag;
	uint64_t objectNumber;
	uint32_t nameLength;
	if (!receiveValue(handle, flag) || !receiveValue(handle, objectNumber) || !receiveValue(handle, nameLength))
		return false;
	if (flag != 0x00 || objectNumber != 1 || nameLength > 256)
		return false;
	out.type.resize(nameLength);
	int32_t version;
	if (!receiveExact(handle, out.type.data(), nameLength) || !receiveValue(handle, version) || version != 0)
		return false;

	// The members carry no overall length, so an unknown type cannot be skipped and ends the
	// reading.
	auto members = requestMembers().find(out.type);
	if (members == requestMembers().end())
		return false;
	for (char kind : members->second)
	{
		if (kind == 'U' || kind == 'I')
		{
			int32_t value;
			if (!receiveValue(handle, value))
				return false;
			out.numbers.push_back(value);
		}
		else if (kind == 'S')
		{
			std::wstring value;
			if (!receiveText(handle, value))
				return false;
			out.texts.push_back(value);
		}
		else if (kind == 'G')
		{
			uint8_t valid;
			if (!receiveValue(handle, valid))
				return false;
			uint8_t data[Guid::Size] = {};
			if (valid && !receiveExact(handle, data, Guid::Size))
				return false;
			out.guids.push_back(valid ? Guid(data) : Guid());
		}
		else if (kind == 'B')
		{
			uint32_t count;
			if (!receiveValue(handle, count) || count > 2048 || int32_t(count) != out.numbers.back())
				return false;
			out.block.resize(count);
			if (!receiveExact(handle, out.block.data(), count))
				return false;
		}
	}
	return true;
}

bool sendBytes(int handle, const std::vector<uint8_t>& bytes)
{
	// MSG_NOSIGNAL turns a vanished peer into a false result instead of a SIGPIPE that would by
	// default end the test process.
	return ::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

}
