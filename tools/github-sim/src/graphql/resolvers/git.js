'use strict';
// Branches, git objects and commits of repositories: refs with their head commits,
// `object(expression:)` for blobs and trees, and `createCommitOnBranch` with GitHub's refusal of
// a moved head. Repositories without git objects of their own have one branch whose head
// commit has a stable made-up id.

const crypto = require('crypto');
const { githubError } = require('../errors');
const { page } = require('./util');

const HEADS = 'refs/heads/';

function commitObject(repo, oid) {
  const commit = repo.git ? repo.git.commits.get(oid) : null;
  return {
    __typename: 'Commit', id: `C_${oid}`, oid, abbreviatedOid: oid.slice(0, 7),
    message: commit ? commit.message : '', messageHeadline: commit ? commit.message.split('\n')[0] : '',
    committedDate: commit ? commit.committedAt : repo.createdAt, repository: repo,
  };
}

function headOf(repo, branch) {
  if (repo.git) return repo.git.branches.get(branch) || null;
  if (branch !== repo.defaultBranch) return null;
  return crypto.createHash('sha1').update(`head:${repo.id}`).digest('hex');
}

function refObject(repo, branch) {
  return { __typename: 'Ref', id: `REF_${repo.id}_${branch}`, name: branch, prefix: HEADS, repository: repo };
}

function branchNames(repo) {
  const names = repo.git ? [...repo.git.branches.keys()] : [repo.defaultBranch];
  return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

function objectAt(repo, expression) {
  if (!repo.git || typeof expression !== 'string') return null;
  const colon = expression.indexOf(':');
  const revision = colon < 0 ? expression : expression.slice(0, colon);
  const path = colon < 0 ? null : expression.slice(colon + 1).replace(/^\/+|\/+$/g, '');
  const commit = repo.git.resolve(revision === 'HEAD' ? repo.defaultBranch : revision);
  if (!commit) return null;
  if (path === null) return commitObject(repo, commit.oid);
  const sha = commit.files.get(path);
  if (sha !== undefined) {
    const text = repo.git.blobs.get(sha);
    return { __typename: 'Blob', id: `B_${sha}`, oid: sha, abbreviatedOid: sha.slice(0, 7), text, byteSize: Buffer.byteLength(text, 'utf8'), isBinary: false, isTruncated: false, repository: repo };
  }
  const prefix = path ? `${path}/` : '';
  const entries = repo.git.treeEntries(commit, true).filter((e) => e.path.startsWith(prefix) && !e.path.slice(prefix.length).includes('/'));
  if (!entries.length) return null;
  return { __typename: 'Tree', id: `T_${commit.oid}_${path}`, oid: crypto.createHash('sha1').update(`tree:${commit.oid}:${path}`).digest('hex'), repository: repo,
    entries: entries.map((e) => ({ __typename: 'TreeEntry', name: e.path.slice(prefix.length), path: e.path, type: e.type, oid: e.sha, mode: parseInt(e.mode, 8) })) };
}

function createCommitOnBranch(_, { input }, ctx) {
  const target = input.branch || {};
  const [owner, name] = String(target.repositoryNameWithOwner || '').split('/');
  const repo = owner && name ? ctx.world.repository(owner, name) : null;
  if (!repo || !repo.git) return Promise.reject(githubError('NOT_FOUND', `Could not resolve to a Repository with the name '${target.repositoryNameWithOwner}'.`));
  const branch = target.branchName;
  const head = repo.git.branches.get(branch);
  if (!head) return Promise.reject(githubError('NOT_FOUND', `A ref named "${HEADS}${branch}" does not exist in this repository.`));
  if (input.expectedHeadOid !== head) {
    return Promise.reject(githubError('STALE_DATA', `Expected branch to point to "${input.expectedHeadOid}" but it did not. Pull and try again.`));
  }
  const changes = input.fileChanges || {};
  const current = repo.git.commits.get(head).files;
  const files = {};
  for (const deletion of changes.deletions || []) {
    if (!current.has(deletion.path)) {
      return Promise.reject(githubError('UNPROCESSABLE', `A path was requested for deletion which does not exist as of commit oid \`${head}\``));
    }
    files[deletion.path] = null;
  }
  for (const addition of changes.additions || []) files[addition.path] = Buffer.from(addition.contents, 'base64').toString('utf8');
  const message = input.message || {};
  const text = message.body ? `${message.headline}\n\n${message.body}` : message.headline;
  const at = Math.max(Date.now(), repo.pushedAt + 1000);
  const oid = repo.git.commit(head, files, text, at);
  repo.git.branches.set(branch, oid);
  repo.pushedAt = at;
  repo.updatedAt = at;
  return { clientMutationId: input.clientMutationId || null, commit: commitObject(repo, oid), ref: refObject(repo, branch) };
}

module.exports = {
  Repository: {
    ref: (r, { qualifiedName }) => {
      const branch = qualifiedName.startsWith(HEADS) ? qualifiedName.slice(HEADS.length) : qualifiedName;
      return headOf(r, branch) ? refObject(r, branch) : null;
    },
    refs: (r, args) => {
      if (args.refPrefix !== HEADS) return page([], args);
      let names = branchNames(r);
      if (args.query) names = names.filter((n) => n.includes(args.query));
      if (args.direction === 'DESC' || (args.orderBy && args.orderBy.direction === 'DESC')) names.reverse();
      return page(names.map((n) => refObject(r, n)), args);
    },
    object: (r, { expression, oid }) => objectAt(r, expression !== undefined && expression !== null ? expression : oid),
  },
  Ref: {
    target: (ref) => {
      const oid = headOf(ref.repository, ref.name);
      return oid ? commitObject(ref.repository, oid) : null;
    },
  },
  Mutation: { createCommitOnBranch },
};
