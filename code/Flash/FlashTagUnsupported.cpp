/*
 * Skips a tag and logs its code the first time only; m_reported lasts as long as the reader
 * object.
 */
#include "Flash/FlashTagUnsupported.h"

#include "Core/Log/Log.h"

namespace korvane::flash
{

FlashTagUnsupported::FlashTagUnsupported(int32_t code)
:	m_code(code)
{
}

bool FlashTagUnsupported::read(SwfReader* swf, ReadContext& context)
{
	if (!m_reported)
	{
		log::debug << L"Tag " << m_code << L" unsupported" << Endl;
		m_reported = true;
	}
	skipToTagEnd(swf, context);
	return true;
}

}
