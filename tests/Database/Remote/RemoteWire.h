#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Guid.h"

/*! The wire form of the remote database's messages, written out by hand for the tests: the test
 * server and the scripted peers speak it without the product's serializer, so each side checks
 * the other.
 */
namespace korvane::db::remotetest
{

//! Builds one message: the root-object header, then members appended in order.
class WireWriter
{
public:
	explicit WireWriter(const std::string& typeName);

	WireWriter& u8(uint8_t value);
	WireWriter& u32(uint32_t value);
	WireWriter& i32(int32_t value) { return u32(uint32_t(value)); }
	WireWriter& boolean(bool value) { return u8(value ? 0xFF : 0x00); }
	WireWriter& text(const std::wstring& value);
	WireWriter& guid(const Guid& value);
	WireWriter& bytes(const void* data, size_t size);

	const std::vector<uint8_t>& data() const { return m_data; }

private:
	std::vector<uint8_t> m_data;
};

//! A request as the server reads it; the members by kind, in their order.
struct WireRequest
{
	std::string type;
	std::vector<int32_t> numbers;
	std::vector<std::wstring> texts;
	std::vector<Guid> guids;
	std::vector<uint8_t> block;
};

//! Reads one request from a raw socket; false at the end of the connection or on bytes that are no request.
bool readRequest(int handle, WireRequest& out);

//! Sends all bytes; false when the peer is gone.
bool sendBytes(int handle, const std::vector<uint8_t>& bytes);

}
