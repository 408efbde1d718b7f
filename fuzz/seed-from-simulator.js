'use strict';
// The part of seed-from-simulator that reads JSON: the organisation list and the signed-in user
// from Dovrin's settings file, the cache files Dovrin wrote, the simulator's answers to the GraphQL
// requests in its log (sent again with a token of the same user), and answers Dovrin's first sync
// does not ask for: a board's structure and items, the device flow, the REST reads, the
// public-holidays service and the acme harness's team files and session records; then what
// seed-reads.js keeps.
const fs = require('fs');
const path = require('path');
const { readLog } = require('../tools/github-sim/src/log');
const { graphql, seedReads } = require('./seed-reads');

const [base, state, corpus, clientId, seedTool] = process.argv.slice(2);

// Qt's INI form of a byte array: "@ByteArray(...)" with \" \\ and \xNN escapes.
function iniBytes(text, key) {
  const match = new RegExp('^' + key + '="?@ByteArray\\((.*)\\)"?\\r?$', 'm').exec(text);
  if (!match) return null;
  const body = match[1];
  const out = [];
  for (let i = 0; i < body.length; i++) {
    if (body[i] !== '\\') { out.push(body.charCodeAt(i)); continue; }
    const next = body[++i];
    if (next === 'x') {
      const hex = /^[0-9a-fA-F]{1,2}/.exec(body.slice(i + 1))[0];
      out.push(parseInt(hex, 16));
      i += hex.length;
    } else out.push(next.charCodeAt(0));
  }
  return Buffer.from(out);
}

function write(target, name, bytes) {
  fs.mkdirSync(path.join(corpus, target), { recursive: true });
  fs.writeFileSync(path.join(corpus, target, name), bytes);
}

// Cache files in Dovrin's data folder, by the folder they are kept in, and the target reading them.
const cacheTargets = [
  [/(^|\/)Issues\/[^/]+\.json$/, 'issue_history'],
  [/(^|\/)Metrics\/[^/]+\.json$/, 'delivery_history'],
  [/(^|\/)Projects\/(Boards\/[^/]+|Lists)\/[^/]+\.json$/, 'board_cache'],
  [/(^|\/)BankHolidays\/[^/]+\.json$/, 'holidays'],
  [/(^|\/)Sessions\/Sessions\.json$/, 'sessions'],
  [/(^|\/)WorkLog\/[^/]+\.json$/, 'worklog_cache'],
  [/(^|\/)Actions\/[^/]+\.json$/, 'actions_cache'],
  [/(^|\/)AskWorkspaces\.json$/, 'ask_workspaces'],
];

function keepCaches(dataFolder) {
  let kept = 0;
  for (const file of fs.readdirSync(dataFolder, { recursive: true })) {
    const relative = String(file);
    const found = cacheTargets.find(([pattern]) => pattern.test(relative));
    if (!found || !fs.statSync(path.join(dataFolder, relative)).isFile()) continue;
    write(found[1], 'sim-' + relative.replace(/[^A-Za-z0-9.-]+/g, '_'), fs.readFileSync(path.join(dataFolder, relative)));
    ++kept;
  }
  return kept;
}

// Where an answer to a logged request goes besides the GraphQL envelope's own corpus.
function answerTargets(document) {
  const targets = ['graphql_reply'];
  if (/timelineItems/.test(document)) targets.push('issue_nodes');
  if (/projectV2\(number/.test(document)) targets.push('board_items');
  if (/review-requested:@me/.test(document)) targets.push('review_watch');
  return targets;
}

// The selections of the board reads, so that the simulator answers as it would Dovrin.
const boardFields = `id number title url
      fields(first: 50) { nodes {
        ... on ProjectV2FieldCommon { id name dataType }
        ... on ProjectV2SingleSelectField { options { id name color description } }
        ... on ProjectV2IterationField { configuration { duration
          iterations { id title startDate duration } completedIterations { id title startDate duration } } } } }
      views(first: 30) { nodes { id number name layout filter
        groupByFields(first: 3) { nodes { ... on ProjectV2FieldCommon { name } } }
        verticalGroupByFields(first: 3) { nodes { ... on ProjectV2FieldCommon { name } } }
        sortByFields(first: 5) { nodes { direction field { ... on ProjectV2FieldCommon { name } } } }
        fields(first: 40) { nodes { ... on ProjectV2FieldCommon { name } } } } }`;
const itemFields = `totalCount pageInfo { hasNextPage endCursor }
      nodes { id type updatedAt
        content {
          ... on Issue { id number title url state updatedAt repository { nameWithOwner }
            assignees(first: 5) { nodes { login avatarUrl } } labels(first: 10) { nodes { name color } }
            milestone { title } parent { title number } subIssuesSummary { total percentCompleted }
            closedByPullRequestsReferences(first: 1) { totalCount } }
          ... on PullRequest { id number title url pullRequestState: state updatedAt repository { nameWithOwner }
            assignees(first: 5) { nodes { login avatarUrl } } labels(first: 10) { nodes { name color } } milestone { title } }
          ... on DraftIssue { title updatedAt assignees(first: 5) { nodes { login avatarUrl } } } }
        fieldValues(first: 30) { nodes {
          ... on ProjectV2ItemFieldTextValue { text field { ... on ProjectV2FieldCommon { name dataType } } }
          ... on ProjectV2ItemFieldNumberValue { number field { ... on ProjectV2FieldCommon { name dataType } } }
          ... on ProjectV2ItemFieldDateValue { date field { ... on ProjectV2FieldCommon { name dataType } } }
          ... on ProjectV2ItemFieldSingleSelectValue { name optionId
            field { ... on ProjectV2FieldCommon { name dataType } ... on ProjectV2SingleSelectField { options { id } } } }
          ... on ProjectV2ItemFieldIterationValue { title startDate field { ... on ProjectV2FieldCommon { name dataType } } } } } }`;

// A few boards of the organisation: their structure and their first pages of items.
async function seedBoards(base, token, org) {
  const list = JSON.parse(await graphql(base, token, `query($login: String!) { organization(login: $login) {
    projectsV2(first: 20) { nodes { number } } } }`, { login: org }));
  const numbers = ((((list.data || {}).organization || {}).projectsV2 || {}).nodes || []).map((n) => n.number).slice(0, 3);
  for (const number of numbers) {
    write('board_items', `sim-board-${number}.json`, await graphql(base, token,
      `query($login: String!) { organization(login: $login) { projectV2(number: ${number}) { ${boardFields} } } }`, { login: org }));
    let cursor = null;
    for (let page = 1; page <= 2; ++page) {
      const bytes = await graphql(base, token, `query($login: String!, $query: String, $cursor: String) {
        organization(login: $login) { projectV2(number: ${number}) { items(first: 50, after: $cursor, query: $query) { ${itemFields} } } } }`,
      { login: org, query: '', cursor });
      write('board_items', `sim-items-${number}-${page}.json`, bytes);
      const items = ((((JSON.parse(bytes).data || {}).organization || {}).projectV2 || {}).items || {});
      if (!items.pageInfo || !items.pageInfo.hasNextPage) break;
      cursor = items.pageInfo.endCursor;
    }
  }
  // A board that is not there: the owner's field comes back null beside an error.
  write('board_items', 'sim-no-board.json', await graphql(base, token,
    `query($login: String!) { organization(login: $login) { projectV2(number: 999999) { ${boardFields} } } }`, { login: org }));
  return numbers.length;
}

// The device flow as the sign-in sees it, the REST reads and the error bodies GitHub sends.
async function seedRestBodies(base, web, token, clientId) {
  const form = (fields) => ({
    method: 'POST',
    headers: { Accept: 'application/json', 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams(fields).toString(),
  });
  const code = await fetch(web + '/login/device/code', form({ client_id: clientId, scope: 'read:user read:org repo project' }));
  const codeBytes = Buffer.from(await code.arrayBuffer());
  write('rest_bodies', 'sim-device-code.json', codeBytes);
  const deviceCode = JSON.parse(codeBytes).device_code;
  for (let poll = 1; poll <= 3; ++poll) {
    const answer = await fetch(web + '/login/oauth/access_token',
      form({ client_id: clientId, device_code: deviceCode, grant_type: 'urn:ietf:params:oauth:grant-type:device_code' }));
    const bytes = Buffer.from(await answer.arrayBuffer());
    // A granted token is the simulator's, but a corpus holds no token at all.
    write('rest_bodies', `sim-token-${poll}.json`, Buffer.from(String(bytes).replace(/"access_token":"[^"]*"/, '"access_token":"gho_seed"')));
  }
  const rest = async (name, url, headers = {}) => {
    const reply = await fetch(base + url, { headers: Object.assign({ Authorization: 'bearer ' + token }, headers) });
    const bytes = Buffer.from(await reply.arrayBuffer());
    write('rest_bodies', name, bytes);
    return bytes;
  };
  await rest('sim-user.json', '/user');
  await rest('sim-unauthorized.json', '/user', { Authorization: 'bearer nope' });
  await rest('sim-not-found.json', '/repos/acme/none/git/trees/main');
  return rest('sim-tree.json', '/repos/acme/harness/git/trees/main?recursive=1');
}

// The harness's team files and session records, as anyone with push access writes them.
async function seedHarnessFiles(base, token, treeBytes) {
  const tree = (JSON.parse(treeBytes).tree || []).filter((e) => e.type === 'blob');
  const wanted = tree.filter((e) => e.path.startsWith('.dovrin/') || /(^|\/)session\.json$/.test(e.path));
  for (const entry of wanted) {
    const answer = JSON.parse(await graphql(base, token, `query($e: String!) { repository(owner: "acme", name: "harness") {
      object(expression: $e) { ... on Blob { text } } } }`, { e: 'HEAD:' + entry.path }));
    const text = (((answer.data || {}).repository || {}).object || {}).text;
    if (typeof text !== 'string') continue;
    write(entry.path.endsWith('session.json') ? 'sessions' : 'team_data', 'sim-' + entry.path.replace(/[^A-Za-z0-9.-]+/g, '_'), text);
  }
  return wanted.length;
}

async function seedHolidays(base) {
  for (const [name, url] of [['countries', '/holidays/api/v3/AvailableCountries'], ['gb-2025', '/holidays/api/v3/PublicHolidays/2025/GB'],
    ['de-2026', '/holidays/api/v3/PublicHolidays/2026/DE']]) {
    const reply = await fetch(base + url);
    write('holidays', `sim-${name}.json`, Buffer.from(await reply.arrayBuffer()));
  }
}

async function main() {
  for (const file of fs.readdirSync(path.join(state, 'config'), { recursive: true })) {
    if (!String(file).endsWith('.conf') && !String(file).endsWith('.ini')) continue;
    const text = fs.readFileSync(path.join(state, 'config', String(file)), 'latin1');
    const orgs = iniBytes(text, 'orgs');
    if (orgs) write('organisations', 'sim-orgs.json', orgs);
    const viewer = iniBytes(text, 'viewer');
    if (viewer) write('viewer', 'sim-viewer.json', viewer);
  }
  const token = (await (await fetch(base + '/_sim/token', { method: 'POST' })).json()).token;
  let n = 0;
  const seen = new Set();
  for (const entry of readLog(path.join(state, 'requests.jsonl'))) {
    if (entry.path !== '/graphql' || !entry.document) continue;
    const body = JSON.stringify({ query: entry.document, variables: entry.variables || {} });
    if (seen.has(body)) continue;
    seen.add(body);
    const answer = await graphql(base, token, entry.document, entry.variables || {});
    ++n;
    for (const target of answerTargets(entry.document)) write(target, `sim-${String(n).padStart(2, '0')}.json`, answer);
  }
  console.log(`${n} answers kept`);
  console.log(`${keepCaches(path.join(state, 'data'))} cache files kept`);
  console.log(`${await seedBoards(base, token, 'acme')} boards kept`);
  const tree = await seedRestBodies(base, base, token, clientId);
  console.log(`${await seedHarnessFiles(base, token, tree)} harness files kept`);
  await seedHolidays(base);
  await seedReads(base, corpus, seedTool, token);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
