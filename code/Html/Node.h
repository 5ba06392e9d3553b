#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

class IStream;

}

namespace korvane::html
{

/*! A node of an HTML tree. A node owns its first child and its next sibling; the links back
 * (parent, previous sibling, last child) own nothing, so a tree never keeps itself alive: it is
 * freed once nothing outside holds it. A node that outlives its parent sees no parent.
 */
class Node : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Node();

	~Node() override;

	//! Empty for a plain node.
	virtual std::wstring getName() const;

	//! Empty for a plain node.
	virtual std::wstring getValue() const;

	//! The node's markup as UTF-16 text, two bytes per character; a plain node writes its children.
	virtual void write(IStream* stream) const;

	Ref<Node> getParent() const { return m_parent; }

	Ref<Node> getPreviousSibling() const { return m_previousSibling; }

	Ref<Node> getNextSibling() const { return m_nextSibling; }

	Ref<Node> getFirstChild() const { return m_firstChild; }

	Ref<Node> getLastChild() const { return m_lastChild; }

	//! Appends the child after the last child.
	void addChild(Node* child);

protected:
	//! Elements count their depth within one write, 1 for the first element written.
	virtual void writeMarkup(IStream* stream, int32_t depth) const;

	void writeChildren(IStream* stream, int32_t depth) const;

	static void writeText(IStream* stream, const std::wstring& text);

private:
	Node* m_parent = nullptr;
	Node* m_previousSibling = nullptr;
	Ref<Node> m_nextSibling;
	Ref<Node> m_firstChild;
	Node* m_lastChild = nullptr;
};

}
