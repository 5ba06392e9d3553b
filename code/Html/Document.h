#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Html/Element.h"

namespace korvane
{

class IEncoding;
class IStream;

}

namespace korvane::html
{

/*! A forgiving HTML reader: any input gives a tree under the element "$document". Unknown tags,
 * stray end tags and unclosed elements never stop it; a load answers whether every element
 * opened was closed. An element is attached to its parent when its end tag comes, so one never
 * closed is not in the tree.
 *
 * Character references in text become their characters ("&amp;" gives "&", "&#233;" gives
 * "é", "&nbsp;" a blank); a reference to no known entity stays as written.
 */
class Document : public Object
{
	KORVANE_RTTI_CLASS;

public:
	void setKeepComments(bool keepComments) { m_keepComments = keepComments; }

	bool getKeepComments() const { return m_keepComments; }

	//! Reads characters decoded with the encoding until the stream ends.
	bool loadFromStream(IStream* stream, const IEncoding* encoding);

	bool loadFromText(const std::wstring& text);

	//! Null before the first load.
	Ref<Element> getDocumentElement() const { return m_documentElement; }

	//! Text with its character references replaced.
	static std::wstring decodeEntities(const std::wstring& text);

private:
	bool m_keepComments = false;
	Ref<Element> m_documentElement;
};

}
