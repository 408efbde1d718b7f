'use strict';
// Harness repositories: the recursive tree, blob texts by expression, branch heads and lists,
// and createCommitOnBranch with its refusal of a moved head.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, restGet } = require('./helpers');

const HEAD = 'query($owner: String!, $name: String!) {\n  repository(owner: $owner, name: $name) { defaultBranchRef { name target { oid } } }\n}';
const HEAD_OF = 'query($owner: String!, $name: String!, $ref: String!) {\n  repository(owner: $owner, name: $name) { ref(qualifiedName: $ref) { name target { oid } } }\n}';
const BRANCHES = 'query($owner: String!, $name: String!, $cursor: String) {\n  repository(owner: $owner, name: $name) {\n    defaultBranchRef { name }\n    refs(refPrefix: "refs/heads/", first: 100, after: $cursor, orderBy: { field: ALPHABETICAL, direction: ASC }) {\n      pageInfo { hasNextPage endCursor }\n      nodes { name }\n    }\n  }\n}';
const COMMIT = 'mutation($input: CreateCommitOnBranchInput!) {\n  createCommitOnBranch(input: $input) { commit { oid } }\n}';

function blobQuery(count) {
  const declarations = ['$owner: String!', '$name: String!'];
  const fields = [];
  for (let i = 0; i < count; i++) {
    declarations.push(`$e${i}: String!`);
    fields.push(`f${i}: object(expression: $e${i}) { ... on Blob { text } }`);
  }
  return `query(${declarations.join(', ')}) {\n  repository(owner: $owner, name: $name) {\n    ${fields.join('\n    ')}\n  }\n}`;
}

async function head(s) {
  const r = await graphql(s.base, s.token, HEAD, { owner: 'acme', name: 'harness' });
  return r.body.data.repository.defaultBranchRef;
}

function commitInput(expectedHeadOid, additions, deletions = []) {
  return {
    input: {
      branch: { repositoryNameWithOwner: 'acme/harness', branchName: 'main' },
      message: { headline: 'Dovrin: test' },
      expectedHeadOid,
      fileChanges: { additions: Object.entries(additions).map(([path, text]) => ({ path, contents: Buffer.from(text).toString('base64') })), deletions: deletions.map((path) => ({ path })) },
    },
  };
}

test('acme has a harness: its default branch head, its tree of files and folders, its blob texts', async () => {
  const s = await startSim();
  try {
    const ref = await head(s);
    assert.equal(ref.name, 'main');
    assert.match(ref.target.oid, /^[0-9a-f]{40}$/);

    const tree = await restGet(s.base, s.token, `repos/acme/harness/git/trees/${ref.target.oid}?recursive=1`);
    assert.equal(tree.status, 200);
    assert.equal(tree.body.truncated, false);
    const paths = tree.body.tree.filter((e) => e.type === 'blob').map((e) => e.path);
    assert.ok(paths.includes('plans/2025-05-01-search-rollout.md'));
    assert.ok(paths.includes('.dovrin/goals.json'));
    assert.ok(tree.body.tree.some((e) => e.type === 'tree' && e.path === 'skills/review'));
    const top = await restGet(s.base, s.token, `repos/acme/harness/git/trees/${ref.target.oid}`);
    assert.ok(top.body.tree.every((e) => !e.path.includes('/')));
    assert.equal((await restGet(s.base, s.token, 'repos/acme/harness/git/trees/0000000000000000000000000000000000000000?recursive=1')).status, 404);

    const blobs = await graphql(s.base, s.token, blobQuery(3), { owner: 'acme', name: 'harness', e0: `${ref.target.oid}:.dovrin/views.json`, e1: `${ref.target.oid}:plans/nothing.md`, e2: `${ref.target.oid}:skills` });
    assert.equal(blobs.body.errors, undefined);
    const repo = blobs.body.data.repository;
    assert.equal(repo.f0.text, '{\n  "views": []\n}\n');
    assert.equal(repo.f1, null);
    assert.deepEqual(repo.f2, {});
    const entry = tree.body.tree.find((e) => e.path === '.dovrin/views.json');
    const { blobSha } = require('../src/world/harness');
    assert.equal(entry.sha, blobSha(repo.f0.text));
  } finally {
    await s.close();
  }
});

test('branch heads and branch lists; a missing branch is null', async () => {
  const s = await startSim();
  try {
    const named = await graphql(s.base, s.token, HEAD_OF, { owner: 'acme', name: 'harness', ref: 'refs/heads/main' });
    assert.equal(named.body.data.repository.ref.name, 'main');
    const missing = await graphql(s.base, s.token, HEAD_OF, { owner: 'acme', name: 'harness', ref: 'refs/heads/refs/heads/main' });
    assert.equal(missing.body.data.repository.ref, null);
    const list = await graphql(s.base, s.token, BRANCHES, { owner: 'acme', name: 'harness' });
    assert.deepEqual(list.body.data.repository.refs.nodes, [{ name: 'main' }]);
    assert.equal(list.body.data.repository.defaultBranchRef.name, 'main');
    // An ordinary repository has its default branch with a head commit too.
    const code = await graphql(s.base, s.token, HEAD, { owner: 'acme', name: (await s.sim.world.organization('acme')).repos[0].name });
    assert.match(code.body.data.repository.defaultBranchRef.target.oid, /^[0-9a-f]{40}$/);
  } finally {
    await s.close();
  }
});

test('createCommitOnBranch moves the head; a stale expected head is refused as GitHub refuses it', async () => {
  const s = await startSim();
  try {
    const before = (await head(s)).target.oid;
    const made = await graphql(s.base, s.token, COMMIT, commitInput(before, { 'plans/new.md': '# New\n' }, ['.dovrin/notes.md']));
    assert.equal(made.body.errors, undefined);
    const after = made.body.data.createCommitOnBranch.commit.oid;
    assert.notEqual(after, before);
    assert.equal((await head(s)).target.oid, after);
    const text = await graphql(s.base, s.token, blobQuery(2), { owner: 'acme', name: 'harness', e0: `${after}:plans/new.md`, e1: `${after}:.dovrin/notes.md` });
    assert.deepEqual(text.body.data.repository, { f0: { text: '# New\n' }, f1: null });
    // The old commit still reads as it was.
    const old = await graphql(s.base, s.token, blobQuery(1), { owner: 'acme', name: 'harness', e0: `${before}:.dovrin/notes.md` });
    assert.ok(old.body.data.repository.f0.text.length > 0);

    const stale = await graphql(s.base, s.token, COMMIT, commitInput(before, { 'plans/late.md': '# Late\n' }));
    assert.deepEqual(stale.body.data, { createCommitOnBranch: null });
    assert.match(stale.body.errors[0].message, /^Expected branch to point to "[0-9a-f]{40}" but it did not\. Pull and try again\.$/);
    assert.equal((await head(s)).target.oid, after);
  } finally {
    await s.close();
  }
});
