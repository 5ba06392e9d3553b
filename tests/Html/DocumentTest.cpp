/*
 * Parses short markup strings into a Document and compares the result with exact expectations: the
 * tree, decoded character references, attributes, logged warnings, written text and reference
 * counts. Most tests go through load, which also checks whether the parse succeeded, and then
 * flatten the tree with shape or turn it back into markup with written. The pictures are compared
 * as whole strings, so an extra, missing or misplaced node fails the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/Utf8Encoding.h"
#include "Html/Comment.h"
#include "Html/Document.h"
#include "Html/Element.h"
#include "Html/Text.h"

namespace korvane::html
{
namespace
{

// `expected` is the result loadFromText must give. A mismatch is recorded without ending the test,
// and the document is returned after a failed parse too, so a test can look at what is left in it.
Ref<Document> load(const std::wstring& text, bool expected = true, bool keepComments = false)
{
	Ref<Document> document = new Document();
	// Set before the parse, which decides then whether a comment becomes a node.
	document->setKeepComments(keepComments);
	EXPECT_EQ(document->loadFromText(text), expected);
	return document;
}

//! A compact picture of a subtree: name, then children in brackets; texts and comments as name:value.
std::wstring shape(Node* node)
{
	std::wstring text = node->getName();
	// Only nodes that are not elements show their value; an element's value is the joined text
	// below it and would repeat its children.
	if (!checkedCast<Element>(node))
		text += L":" + node->getValue();
	if (Ref<Node> child = node->getFirstChild())
	{
		text += L"[";
		// Recurses depth first and puts a comma only where a sibling follows: `<p>a<br/></p>`
		// gives p[#TEXT#:a,br].
		for (; child; child = child->getNextSibling())
			text += shape(child) + (child->getNextSibling() ? L"," : L"");
		text += L"]";
	}
	return text;
}

// The markup a node writes, put together from the stream's bytes: two for each character, the low
// byte first, so 0x3C 0x00 becomes "<". An odd byte at the end would be left out.
std::wstring written(Node* node)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	node->write(stream);
	const std::vector<uint8_t>& bytes = stream->getBuffer();
	std::wstring text;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
		text += wchar_t(bytes[i] | (bytes[i + 1] << 8));
	return text;
}

TEST(HtmlDocumentTest, NestedElementsTextAndCommentsFormTheTree)
{
	Ref<Document> document = load(L"<p>Hello<b>World</b></p>");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[p[#TEXT#:Hello,b[#TEXT#:World]]]");
	EXPECT_EQ(document->getDocumentElement()->getValue(), L"HelloWorld");

	// White space between tags makes no node, the comment's text is trimmed, and `<P>` is closed
	// by `</p>` because names are compared in lower case.
	document = load(L"<HTML>\r\n <Body>  <!-- a note -->\n<P>one</p>\t<p>two<BR/>three</P></body></html>", true, true);
	EXPECT_EQ(shape(document->getDocumentElement()),
		L"$document[html[body[#COMMENT#:a note,p[#TEXT#:one],p[#TEXT#:two,br,#TEXT#:three]]]]");
	Ref<Element> body = document->getDocumentElement()->getFirstElementChild()->getFirstElementChild();
	ASSERT_TRUE(body);
	Ref<Element> first = body->getFirstElementChild();
	ASSERT_TRUE(first);
	EXPECT_EQ(first->getValue(), L"one");
	EXPECT_EQ(first->getNextElementSibling()->getValue(), L"twothree");
	EXPECT_FALSE(first->getNextElementSibling()->getNextElementSibling());

	// Without keepComments the comment leaves no node, and the space after it is trimmed from the
	// text.
	document = load(L"<p><!-- gone --> kept</p>");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[p[#TEXT#:kept]]");
	document = load(L"<!DOCTYPE html><br/>");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[br]");
	document = load(L"");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document");
	// Unlike `<br/>` above, this img stays open despite its slash: "b" becomes its child, and
	// `</p>` ends both while the parse still succeeds.
	document = load(L"<p>a<img src=\"x.png\" />b</p>");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[p[#TEXT#:a,img[#TEXT#:b]]]");
}

TEST(HtmlDocumentTest, CharacterReferencesBecomeTheirCharacters)
{
	struct Case
	{
		const wchar_t* text;
		std::wstring decoded;
	};
	// Names and the x of hexadecimal references are read in either case. 0x1F600 lies beyond 16
	// bits and becomes a surrogate pair: less 0x10000 it is 0xF600, whose upper bits give 0xD83D
	// and lower ten 0xDE00. What can't be decoded stays as written: unknown names, zero, a lone
	// surrogate, no digits, values above 0x10FFFF and digits followed by a letter.
	const Case cases[] = {
		{ L"AT&amp;T", L"AT&T" },
		{ L"a&nbsp;b", L"a b" },
		{ L"&lt;3 &GT; &quot;q&quot; &apos;", L"<3 > \"q\" '" },
		{ L"&#233;&#xE9;&#Xe9;", L"\u00e9\u00e9\u00e9" },
		{ L"&#x1F600;", std::wstring{ wchar_t(0xd83d), wchar_t(0xde00) } },
		{ L"&copy; and &unknown;", L"&copy; and &unknown;" },
		{ L"&#0;&#xD800;&#;&#x110000;&#12a;", L"&#0;&#xD800;&#;&#x110000;&#12a;" },
		{ L"a&b", L"a&b" },
		{ L"x & y; z &amp;", L"x & y; z &" },
	};
	for (const Case& c : cases)
	{
		// Each text is decoded on its own and again as an element's content, so that the parser is
		// held to the same result as decodeEntities.
		EXPECT_EQ(Document::decodeEntities(c.text), c.decoded);
		Ref<Document> document = load(std::wstring(L"<p>") + c.text + L"</p>");
		EXPECT_EQ(document->getDocumentElement()->getFirstElementChild()->getValue(), c.decoded);
	}
}

TEST(HtmlDocumentTest, NamesAreLowerCaseAndAttributesKeepTheirValues)
{
	// Covers values without quotes, in single and in double quotes. The backslash keeps the quote
	// after it from ending the id and stays in the value; alt opens with a double quote and ends
	// at a single one.
	Ref<Document> document = load(L"<DIV Class=Big id=\"a\\\"b\" data-x='q' title=&amp; alt=\"x'>t</div>");
	Ref<Element> div = document->getDocumentElement()->getFirstElementChild();
	ASSERT_TRUE(div);
	EXPECT_EQ(div->getName(), L"div");
	ASSERT_TRUE(div->getAttribute(L"class"));
	EXPECT_EQ(div->getAttribute(L"class")->getValue(), L"Big");
	// Lookup compares exactly and the stored names are lower case, so a name with a capital finds
	// nothing.
	EXPECT_FALSE(div->getAttribute(L"Class"));
	EXPECT_EQ(div->getAttribute(L"id")->getValue(), L"a\\\"b");
	EXPECT_EQ(div->getAttribute(L"data-x")->getValue(), L"q");
	// Character references are decoded in text but not in attribute values.
	EXPECT_EQ(div->getAttribute(L"title")->getValue(), L"&amp;");
	EXPECT_EQ(div->getAttribute(L"alt")->getValue(), L"x");

	std::vector<std::wstring> order;
	for (Ref<Attribute> attribute = div->getFirstAttribute(); attribute; attribute = attribute->getNext())
		order.push_back(attribute->getName());
	// Attributes are listed last one first, the reverse of their order in the markup.
	EXPECT_EQ(order, (std::vector<std::wstring>{ L"alt", L"title", L"data-x", L"id", L"class" }));

	div->setAttribute(L"id", L"new");
	EXPECT_EQ(div->getAttribute(L"id")->getValue(), L"new");
	// Setting an existing attribute changes its value in place; added as a new one, id would now
	// be in front of alt.
	EXPECT_EQ(div->getFirstAttribute()->getName(), L"alt");

	// A line end inside a tag belongs to the name.
	document = load(L"<p\nclass=x/>");
	ASSERT_TRUE(document->getDocumentElement()->getFirstElementChild());
	EXPECT_EQ(document->getDocumentElement()->getFirstElementChild()->getName(), L"p\nclass=x");
}

TEST(HtmlDocumentTest, UnclosedElementsAndStrayEndTagsNeverStopTheParse)
{
	test::LogCapture warnings(log::warning);
	// The end tag matches no open element: the load fails and the document is left empty, although
	// `<p>a` came before it.
	Ref<Document> document = load(L"<p>a</q>b", false);
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document");
	EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Invalid end-of-element \"q\"" }));

	// The second `<p>` ends the first, so they are siblings, and `</div>` ends the one still open.
	// An end tag naming the root only logs a warning; the load succeeds and keeps the tree.
	document = load(L"<div><p>one<p>two</div>tail</$document>");
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[div[p[#TEXT#:one],p[#TEXT#:two]],#TEXT#:tail]");
	EXPECT_EQ(warnings.lines().back(), L"Invalid end-of-element \"$document\"");
}

TEST(HtmlDocumentTest, StreamsEndingInsideACharacterEndTheInput)
{
	// "<p>ok</p>" in UTF-8 and then half of a two-byte character.
	std::string bytes = "<p>ok</p><b>\xc3";
	Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	Utf8Encoding encoding;
	Ref<Document> document = new Document();
	// The load fails but keeps what was complete by then, unlike the stray end tag above, which
	// empties the tree. The `<b>` still open at the end does not appear.
	EXPECT_FALSE(document->loadFromStream(stream, &encoding));
	EXPECT_EQ(shape(document->getDocumentElement()), L"$document[p[#TEXT#:ok]]");
}

TEST(HtmlDocumentTest, WritingGivesTheMarkupAsUtf16Text)
{
	Ref<Document> document = load(L"<div class=\"c\"><p>Hi <b>you</b></p><br/><!-- n --></div>", true, true);
	Ref<Element> div = document->getDocumentElement()->getFirstElementChild();
	ASSERT_TRUE(div);
	// An element child is indented by its depth, so b, two levels down, gets two tabs even in the
	// middle of a line; text gets none.
	EXPECT_EQ(written(div), L"<div class=\"c\">\n\t<p>Hi\t\t<b>you</b></p>\t<br/>\n<!-- n -->\n</div>");
	// Depth counts from the node being written: with p as the start, b has one tab instead of two.
	EXPECT_EQ(written(div->getFirstElementChild()), L"<p>Hi\t<b>you</b></p>");

	document = load(L"<ul><li>a</li><li>b</li></ul>");
	EXPECT_EQ(written(document->getDocumentElement()->getFirstElementChild()), L"<ul>\n\t<li>a</li>\t<li>b</li>\n</ul>");
}

TEST(HtmlDocumentTest, TreesAreFreedOnceNothingOutsideHoldsThem)
{
	Ref<Document> document = load(L"<p>a<b>b</b>c</p><p>d</p>");
	Ref<Element> root = document->getDocumentElement();
	// The way down: p, its text "a", the b next to it, and the text inside that.
	Ref<Node> text = root->getFirstChild()->getFirstChild()->getNextSibling()->getFirstChild();
	ASSERT_TRUE(text);
	EXPECT_EQ(text->getValue(), L"b");
	document = nullptr;

	// Links back to parents and earlier siblings hold nothing: only this test holds the root.
	EXPECT_EQ(root->getReferenceCount(), 1);
	EXPECT_EQ(root->getFirstChild()->getReferenceCount(), 2);

	// Frees the rest of the tree while the test still holds one text node. Its link to the freed
	// parent must read as null and not dangle.
	root = nullptr;
	EXPECT_EQ(text->getReferenceCount(), 1);
	EXPECT_FALSE(text->getParent());
	EXPECT_FALSE(text->getPreviousSibling());
}

}
}
