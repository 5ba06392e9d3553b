#pragma once

#include "Html/Node.h"

namespace korvane::html
{

//! The text of a comment, kept only when the document is asked to keep comments.
class Comment : public Node
{
	KORVANE_RTTI_CLASS;

public:
	explicit Comment(const std::wstring& text);

	//! "#COMMENT#".
	std::wstring getName() const override;

	std::wstring getValue() const override;

protected:
	void writeMarkup(IStream* stream, int32_t depth) const override;

private:
	std::wstring m_text;
};

}
