/*
 * Walks shape records with a pen and the currently chosen styles, and hands back paths made of
 * styled runs. Edges extend the run; a style change closes it before any choice changes. A record
 * that brings new styles also closes the whole path, and with style arrays given it appends those
 * styles and moves the index bases up. buildStyled clears the outputs and adds the initial styles,
 * which must be in place before build runs.
 */
#include "Flash/ShapeBuilder.h"

namespace korvane::flash
{
namespace
{

uint16_t toGlobal(uint32_t index, uint32_t base)
{
	// Index 0 means no style and must stay 0 whatever the base; with base 5, index 2 becomes 7.
	return uint16_t(index != 0 ? index + base : 0);
}

}

bool ShapeBuilder::appendStyles(const SwfStyles& styles, AlignedArray<FlashFillStyle>& fillStyles, AlignedArray<FlashLineStyle>& lineStyles)
{
	const uint32_t fillBase = fillStyles.size();
	fillStyles.resize(fillBase + styles.fillStyleCount);
	if (fillStyles.size() != fillBase + styles.fillStyleCount)
		return false;
	for (uint32_t i = 0; i < styles.fillStyleCount; ++i)
	{
		if (!fillStyles[fillBase + i].create(styles.fillStyles[i]))
			return false;
	}
	for (uint32_t i = 0; i < styles.lineStyleCount; ++i)
	{
		FlashLineStyle lineStyle;
		lineStyle.color = styles.lineStyles[i].color;
		lineStyle.width = styles.lineStyles[i].width;
		lineStyles.push_back(lineStyle);
	}
	return true;
}

bool ShapeBuilder::buildStyled(const SwfStyles& styles, const SwfShapeRecord* records, uint32_t recordCount,
	AlignedArray<FlashFillStyle>& fillStyles, AlignedArray<FlashLineStyle>& lineStyles, std::vector<Path>& outPaths)
{
	fillStyles.clear();
	lineStyles.clear();
	outPaths.clear();
	return appendStyles(styles, fillStyles, lineStyles) && build(records, recordCount, &fillStyles, &lineStyles, outPaths);
}

bool ShapeBuilder::build(const SwfShapeRecord* records, uint32_t recordCount, AlignedArray<FlashFillStyle>* fillStyles,
	AlignedArray<FlashLineStyle>* lineStyles, std::vector<Path>& outPaths)
{
	const bool withStyles = fillStyles && lineStyles;
	uint32_t fillBase = 0;
	uint32_t lineBase = 0;
	uint32_t fill0 = 0;
	uint32_t fill1 = 0;
	uint32_t line = 0;
	Path path;

	for (uint32_t i = 0; i < recordCount; ++i)
	{
		const SwfShapeRecord& record = records[i];
		if (record.isEdge)
		{
			const SwfEdgeRecord& edge = record.edge;
			if (edge.isStraight)
			{
				if (edge.isGeneral)
					path.lineTo(float(edge.deltaX), float(edge.deltaY));
				else if (edge.isVertical)
					path.lineTo(0.0f, float(edge.deltaY));
				else
					path.lineTo(float(edge.deltaX), 0.0f);
			}
			else
			{
				const float cx = float(edge.controlDeltaX());
				const float cy = float(edge.controlDeltaY());
				// The anchor is an offset from the control point, while quadraticTo wants it from
				// the pen: control 10 and anchor 5 give 15.
				path.quadraticTo(cx, cy, cx + float(edge.anchorDeltaX), cy + float(edge.anchorDeltaY));
			}
			continue;
		}

		// The sub-path drawn so far keeps the styles it was drawn with.
		const SwfStyleChangeRecord& change = record.styleChange;
		path.end(toGlobal(fill0, fillBase), toGlobal(fill1, fillBase), toGlobal(line, lineBase));
		if (change.hasMoveTo)
			path.moveTo(float(change.moveDeltaX), float(change.moveDeltaY));
		if (change.hasNewStyles)
		{
			if (withStyles)
			{
				// The bases are taken before appending: with 3 fills present, local index 1
				// becomes 4, the first new one.
				fillBase = fillStyles->size();
				lineBase = lineStyles->size();
				if (!appendStyles(*change.newStyles, *fillStyles, *lineStyles))
					return false;
			}
			outPaths.push_back(path);
			// A new path starts where the pen stands.
			const Vector2 cursor = path.getCursor();
			path = Path();
			path.moveTo(cursor.x, cursor.y);
			// The old choices point into the previous styles; indices in this same record already
			// count from the new bases.
			fill0 = fill1 = line = 0;
		}
		if (change.hasFillStyle0)
			fill0 = change.fillStyle0;
		if (change.hasFillStyle1)
			fill1 = change.fillStyle1;
		if (change.hasLineStyle)
			line = change.lineStyle;
	}

	// No style change follows the last run, so it is closed here.
	path.end(toGlobal(fill0, fillBase), toGlobal(fill1, fillBase), toGlobal(line, lineBase));
	outPaths.push_back(path);
	return true;
}

}
