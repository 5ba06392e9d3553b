#pragma once

#include "Html/Node.h"

namespace korvane::html
{

//! Text between tags, its character references already decoded.
class Text : public Node
{
	KORVANE_RTTI_CLASS;

public:
	explicit Text(const std::wstring& text);

	//! "#TEXT#".
	std::wstring getName() const override;

	std::wstring getValue() const override;

protected:
	void writeMarkup(IStream* stream, int32_t depth) const override;

private:
	std::wstring m_text;
};

}
