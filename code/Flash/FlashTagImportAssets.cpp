/*
 * Walks the import list and logs each symbol with its id and source URL, leaving the movie
 * untouched.
 */
#include "Flash/FlashTagImportAssets.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagImportAssets::FlashTagImportAssets(int32_t version)
:	m_version(version)
{
}

bool FlashTagImportAssets::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const std::wstring url = core::narrowToWide(swf->readString());
	// Version 2 has two more bytes between URL and count; left unread, they would be taken for the
	// count.
	if (m_version == 2)
	{
		bits->readUInt8();
		bits->readUInt8();
	}
	const uint16_t count = bits->readUInt16();
	for (uint32_t i = 0; i < count && !swf->hasEnded(); ++i)
	{
		const uint16_t id = bits->readUInt16();
		const std::wstring name = core::narrowToWide(swf->readString());
		log::info << L"Import symbol \"" << name << L"\" as " << int32_t(id) << L" from URL \"" << url << L"\"" << Endl;
	}
	return true;
}

}
