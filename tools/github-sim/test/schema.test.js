'use strict';
// The served schema: GitHub's published one plus our extension, every entry of which GitHub's
// current schema must have; and invalid documents refused the way GitHub refuses them.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const { parse, Kind, print, isObjectType, isInterfaceType, isEnumType, isUnionType, isInputObjectType } = require('graphql');
const { servedSchema, currentSchema, EXTENSION_PATH } = require('../src/schema');
const { startSim, graphql } = require('./helpers');

const current = currentSchema();

function typeText(t) {
  return print(t);
}

function checkFields(fields, currentType, where) {
  const have = currentType.getFields();
  for (const f of fields || []) {
    const name = f.name.value;
    const mine = have[name];
    assert.ok(mine, `${where}.${name} is not in GitHub's schema`);
    assert.equal(String(mine.type), typeText(f.type), `${where}.${name} has another type on GitHub`);
    for (const arg of f.arguments || []) {
      const theirs = (mine.args || []).find((a) => a.name === arg.name.value);
      assert.ok(theirs, `${where}.${name}(${arg.name.value}) is not on GitHub`);
      assert.equal(String(theirs.type), typeText(arg.type), `${where}.${name}(${arg.name.value}) has another type on GitHub`);
    }
  }
}

test('every entry of the schema extension is in GitHub\'s current schema', { skip: !current && 'GitHub\'s current schema is not available' }, () => {
  const doc = parse(fs.readFileSync(EXTENSION_PATH, 'utf8'));
  let checked = 0;
  for (const def of doc.definitions) {
    const name = def.name.value;
    const theirs = current.getType(name);
    assert.ok(theirs, `type ${name} is not in GitHub's schema`);
    switch (def.kind) {
      case Kind.OBJECT_TYPE_DEFINITION:
      case Kind.OBJECT_TYPE_EXTENSION:
      case Kind.INTERFACE_TYPE_DEFINITION:
        assert.ok(isObjectType(theirs) || isInterfaceType(theirs), `${name} is of another kind on GitHub`);
        for (const i of def.interfaces || []) assert.ok(theirs.getInterfaces().some((x) => x.name === i.name.value), `${name} does not implement ${i.name.value} on GitHub`);
        checkFields(def.fields, theirs, name);
        break;
      case Kind.INPUT_OBJECT_TYPE_DEFINITION:
        assert.ok(isInputObjectType(theirs));
        checkFields(def.fields, theirs, name);
        break;
      case Kind.ENUM_TYPE_DEFINITION:
      case Kind.ENUM_TYPE_EXTENSION:
        assert.ok(isEnumType(theirs));
        for (const v of def.values) assert.ok(theirs.getValue(v.name.value), `${name}.${v.name.value} is not on GitHub`);
        break;
      case Kind.UNION_TYPE_EXTENSION:
        assert.ok(isUnionType(theirs));
        for (const t of def.types) assert.ok(theirs.getTypes().some((x) => x.name === t.name.value), `${t.name.value} is not in GitHub's ${name}`);
        break;
      default:
        assert.fail(`unexpected definition ${def.kind} for ${name}`);
    }
    checked += 1;
  }
  assert.ok(checked >= 10);
});

test('the served schema has what the application uses beyond the published package', () => {
  const s = servedSchema();
  assert.ok(s.getType('Issue').getFields().issueType);
  assert.ok(s.getType('IssueTimelineItemsItemType').getValue('PROJECT_V2_ITEM_STATUS_CHANGED_EVENT'));
  assert.ok(s.getType('IssueTimelineItems').getTypes().some((t) => t.name === 'ProjectV2ItemStatusChangedEvent'));
  const items = s.getType('ProjectV2').getFields().items;
  assert.deepEqual(items.args.map((a) => a.name).sort(), ['after', 'before', 'first', 'last', 'orderBy', 'query']);
});

test('schema-invalid documents get GitHub\'s error shape with status 200', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const cases = [
    { query: 'query { viewer { login nmae } }', message: "Field 'nmae' doesn't exist on type 'User'", line: 1, column: 24 },
    { query: 'query { viewer { login }', message: /^Parse error/, line: 1, column: 25 },
    { query: 'query { organization(login: "acme") { membersWithRole(frist: 10) { totalCount } } }', message: "Field 'membersWithRole' doesn't accept argument 'frist'" },
    { query: 'query($q: String!) { search(query: $q, type: ISSUES, first: 1) { issueCount } }', message: /ISSUES/ },
    { query: 'query { viewer }', message: /Field must have selections/ },
  ];
  for (const c of cases) {
    const r = await graphql(s.base, s.token, c.query, {}, { raw: true });
    assert.equal(r.status, 200, c.query);
    assert.equal(r.body.data, undefined, c.query);
    assert.ok(Array.isArray(r.body.errors) && r.body.errors.length >= 1, c.query);
    const e = r.body.errors[0];
    if (c.message instanceof RegExp) assert.match(e.message, c.message);
    else assert.equal(e.message, c.message);
    assert.ok(Array.isArray(e.locations) && e.locations.length, c.query);
    if (c.line) assert.deepEqual(e.locations[0], { line: c.line, column: c.column });
  }
});

test('paging rules are enforced before anything runs', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const missing = await graphql(s.base, s.token, 'query { organization(login: "acme") { teams { totalCount } } }', {}, { raw: true });
  assert.equal(missing.body.errors[0].message, 'You must provide a `first` or `last` value to properly paginate the `teams` connection.');
  assert.equal(missing.body.errors[0].type, 'MISSING_PAGINATION_BOUNDARIES');
  const big = await graphql(s.base, s.token, 'query { organization(login: "acme") { teams(first: 101) { totalCount } } }', {}, { raw: true });
  assert.equal(big.body.errors[0].message, 'Requesting 101 records on the `teams` connection exceeds the `first` limit of 100 records.');
  const info = await graphql(s.base, s.token, 'query { rateLimit { remaining } }', {}, { raw: true });
  assert.equal(info.body.data.rateLimit.remaining, 4999, 'refused documents cost nothing');
});

test('the Enterprise path serves the same GraphQL API', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const r = await graphql(s.base, s.token, 'query { viewer { login } }', {}, { path: '/api/graphql' });
  assert.equal(r.status, 200);
  assert.equal(r.body.data.viewer.login, 'mara');
});
