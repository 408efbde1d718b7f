'use strict';
// For board-field tracking of investments in the demo: acme's Platform Sprint (board 2) has a
// single-select "Investment" field whose options are Dovrin's default investment categories, set on
// most of the board's items. Made without the random stream and after the rest of the world, so
// nothing else shifts; other worlds are left alone.

const crypto = require('node:crypto');

const CATEGORIES = ['New things', 'Improving things', 'Keeping the lights on', 'Productivity'];
const COLORS = ['GREEN', 'BLUE', 'ORANGE', 'PURPLE'];

// An option id as GitHub writes them (eight hex digits), from what it is.
function optionId(board, name) {
  return crypto.createHash('sha1').update(`${board.id}/Investment/${name}`).digest('hex').slice(0, 8);
}

function addInvestmentField(world) {
  if (world.presetName !== 'demo') return null;
  const org = world.organization('acme');
  const board = org && (org.boards || []).find((b) => b.number === 2);
  if (!board || board.fields.some((f) => f.name === 'Investment')) return null;
  const field = {
    __typename: 'ProjectV2SingleSelectField', id: world.ids.node('PVTSSF', 'lADO', `${board.id}/field/Investment`), databaseId: world.ids.database('field', `${board.id}/field/Investment`),
    name: 'Investment', dataType: 'SINGLE_SELECT', project: board, createdAt: board.createdAt, updatedAt: board.createdAt,
    options: CATEGORIES.map((name, k) => ({ id: optionId(board, name), name, color: COLORS[k], description: '' })),
  };
  world.addNode(field);
  board.fields.push(field);
  // Every item but each fifth, the categories in turn, so each has items and some items have none.
  board.items.forEach((item, k) => {
    if (k % 5 === 4) return;
    item.values.set(field.id, { optionId: field.options[k % CATEGORIES.length].id, updatedAt: item.createdAt });
  });
  return field;
}

module.exports = { addInvestmentField, CATEGORIES };
